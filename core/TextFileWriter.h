#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/FileDescriptor.h"
#include "core/FileIdentity.h"
#include "core/TextBuffer.h"

namespace kalvento {

// Creates or empties a file and appends bytes to it through a 128-byte buffer, which goes to the
// system each time it is full and at CloseWriter. Others may read the file, nobody else write it.
// A pipe, a terminal or a socket is waited on slice by slice, so that a wait can be ended.
class TTextFileWriter {
public:
    // Takes the file before emptying it, so a file that is held elsewhere keeps its bytes.
    // Raises EInOutError and stays closed when the file cannot be taken; number 32, touching
    // nothing, when it holds the data of the input given (the same file or disk by another name).
    void CreateForWriting(std::string_view name, const TFileIdentity* input = nullptr);

    void AppendBytes(const std::uint8_t* data, std::size_t size) {
        if (size < TextBufferSize - FWaiting) {
            std::memcpy(FBuffer.data() + FWaiting, data, size);
            FWaiting += size;
            return;
        }
        AppendFilling(data, size);
    }
    // Up to three bytes packed into a word, first byte lowest: the per-byte path of a conversion.
    void AppendPacked(std::uint32_t packed, std::size_t size) {
        if constexpr (std::endian::native == std::endian::big) {
            packed = __builtin_bswap32(packed);
        }
        std::memcpy(FBuffer.data() + FWaiting, &packed, sizeof packed);  // lands in the slack
        FWaiting += size;
        if (FWaiting >= TextBufferSize) {
            HandOverFullBuffer();
        }
    }

    void AppendBytes(std::string_view bytes) {
        if (!bytes.empty()) {
            AppendBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        }
    }

    // Writes what is waiting, then closes; the writer is closed afterwards even when this raises.
    void CloseWriter();

    bool IsOpen() const noexcept { return FFile.IsOpen(); }

    // Who is asked while a write waits; without one, a write waits as long as it takes. When the
    // handler ends a wait, what was not handed over is dropped, and so is everything after it:
    // the file keeps a beginning of what was written, and WaitEnded says so.
    void SetWaitHandler(TWaitHandler* handler) noexcept { FWaitHandler = handler; }
    bool WaitEnded() const noexcept { return FWaitEnded; }

private:
    // The slow half of AppendBytes: fills the buffer, hands it over, and goes on with the rest.
    void AppendFilling(const std::uint8_t* data, std::size_t size);
    // Hands over the first 128 bytes and keeps the few that AppendPacked put behind them.
    void HandOverFullBuffer();
    // One hand-over to the system: blocking for a plain file, waiting slice by slice otherwise.
    void HandOver(const std::uint8_t* data, std::size_t size);

    static constexpr std::size_t PackedSlack = 3;

    TFileDescriptor FFile;
    bool FWaits = false;
    TWaitHandler* FWaitHandler = nullptr;
    bool FWaitEnded = false;
    alignas(BlockAlignment) std::array<std::uint8_t, TextBufferSize + PackedSlack> FBuffer{};
    std::size_t FWaiting = 0;
};

}  // namespace kalvento
