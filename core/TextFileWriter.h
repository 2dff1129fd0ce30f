#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "FileDescriptor.h"
#include "TextBuffer.h"

namespace kalvento {

// Creates or empties a file and appends bytes to it through a 128-byte buffer, which goes to the
// system each time it is full and at CloseWriter. Others may read the file, nobody else write it.
class TTextFileWriter {
public:
    // Takes the file before emptying it, so a file that is held elsewhere keeps its bytes.
    // Raises EInOutError and stays closed when the file cannot be taken.
    void CreateForWriting(std::string_view name);

    void AppendBytes(const std::uint8_t* data, std::size_t size) {
        if (size < TextBufferSize - FWaiting) {
            std::memcpy(FBuffer.data() + FWaiting, data, size);
            FWaiting += size;
            return;
        }
        AppendFilling(data, size);
    }
    void AppendBytes(std::string_view bytes) {
        if (!bytes.empty()) {
            AppendBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        }
    }

    // Writes what is waiting, then closes; the writer is closed afterwards even when this raises.
    void CloseWriter();

    bool IsOpen() const noexcept { return FFile.IsOpen(); }

private:
    // The slow half of AppendBytes: fills the buffer, hands it over, and goes on with the rest.
    void AppendFilling(const std::uint8_t* data, std::size_t size);

    TFileDescriptor FFile;
    std::array<std::uint8_t, TextBufferSize> FBuffer{};
    std::size_t FWaiting = 0;
};

}  // namespace kalvento
