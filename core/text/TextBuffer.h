#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace kalvento {

// The window's readers and writers move bytes to and from the system in blocks of at most this
// size; kalvento-cli chooses larger blocks.
inline constexpr std::size_t TextBufferSize = 128;

// Ctrl+Z ends every input, wherever it stands; reading at the end yields it too.
inline constexpr std::uint8_t EndMark = 0x1A;

// The conversion reads its input and writes its output 64 bytes at a time, and a run of bytes
// seldom ends on a multiple of that: every buffer has this much room behind its block, so that
// the last bytes of a run may be read, or a copy written, a little past its end.
inline constexpr std::size_t ScanSlack = 64;

// The conversion hands the writer at most this many bytes at once, written straight into its
// buffer even where they go past the block (the writer then hands over the full block and keeps
// the rest): what 64 input bytes can become, each an ordinary byte with a fold of two bytes
// before it at width 1.
inline constexpr std::size_t LongestStretch = 3 * 64;

// The memory of one block and a few bytes behind it, zeroed. It starts on a page: the system
// copies a block fastest when it starts on a cache line and does not cross a page needlessly,
// and a 128-byte block placed wherever the stack put it ran up to a quarter slower.
class TBlockBuffer {
public:
    static constexpr std::size_t Alignment = 4096;

    // A block holds one byte at least.
    TBlockBuffer(std::size_t blockSize, std::size_t slack)
        : FBlockSize(blockSize > 0 ? blockSize : 1),
          FData(new (std::align_val_t{Alignment}) std::uint8_t[FBlockSize + slack]()) {}

    std::size_t BlockSize() const noexcept { return FBlockSize; }
    std::uint8_t* Data() noexcept { return FData.get(); }
    const std::uint8_t* Data() const noexcept { return FData.get(); }
    std::uint8_t& operator[](std::size_t index) noexcept { return FData[index]; }

private:
    struct TAlignedDelete {
        void operator()(std::uint8_t* data) const noexcept {
            ::operator delete[](data, std::align_val_t{Alignment});
        }
    };

    std::size_t FBlockSize;
    std::unique_ptr<std::uint8_t[], TAlignedDelete> FData;
};

}  // namespace kalvento
