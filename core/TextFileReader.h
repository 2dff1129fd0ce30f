#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FileDescriptor.h"
#include "TextBuffer.h"

namespace kalvento {

// Delivers an existing file one byte at a time through a 128-byte buffer. The input ends at the
// file's end or at its first EndMark; from then on every read yields EndMark and moves nowhere.
// Others may read the file meanwhile, but no writer of this program can open it.
class TTextFileReader {
public:
    // Raises EInOutError and stays closed when the file cannot be opened.
    void OpenForReading(std::string_view name);

    bool AtEnd() {
        if (FPosition == FCount) {
            Refill();
        }
        return FBuffer[FPosition] == EndMark;
    }

    std::uint8_t ReadByte() {
        if (FPosition == FCount) {
            Refill();
        }
        const std::uint8_t byte = FBuffer[FPosition];
        if (byte != EndMark) {
            ++FPosition;
        }
        return byte;
    }

    // The end test and the read at once, for the per-byte path: false at the end of input,
    // else true with the next byte.
    bool ReadNext(std::uint8_t& byte) {
        if (FPosition == FCount) {
            Refill();
        }
        byte = FBuffer[FPosition];
        if (byte == EndMark) {
            return false;
        }
        ++FPosition;
        return true;
    }

    // Closes the file; the reader is closed afterwards even when this raises.
    void CloseReader();

    bool IsOpen() const noexcept { return FFile.IsOpen(); }

private:
    // Asks the system for the next block; at the end of the file, keeps one EndMark instead.
    void Refill();

    TFileDescriptor FFile;
    std::array<std::uint8_t, TextBufferSize> FBuffer{};
    std::size_t FPosition = 0;
    std::size_t FCount = 0;
};

}  // namespace kalvento
