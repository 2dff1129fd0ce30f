#pragma once

#include <cstdint>
#include <string>

#include "core/LineBreakStyle.h"

namespace kalvento {

// What one input byte becomes: nothing, a line break, the byte, or a line break and the byte.
// The bytes are packed into one word, first byte lowest, so that building and storing them
// costs one register and one store on the per-byte path.
class TConvertedBytes {
public:
    constexpr TConvertedBytes() = default;
    constexpr TConvertedBytes(std::uint32_t packed, std::uint32_t size) noexcept
        : FPacked(packed), FSize(size) {}

    constexpr std::uint32_t Packed() const noexcept { return FPacked; }
    constexpr std::uint32_t Size() const noexcept { return FSize; }
    constexpr bool Empty() const noexcept { return FSize == 0; }

    // Appends one more byte behind those held; at most three bytes fit.
    constexpr TConvertedBytes Plus(std::uint8_t byte) const noexcept {
        return {FPacked | std::uint32_t{byte} << (8 * FSize), FSize + 1};
    }

    std::string ToString() const {
        std::string bytes;
        for (std::uint32_t i = 0; i < FSize; ++i) {
            bytes += static_cast<char>(FPacked >> (8 * i) & 0xFF);
        }
        return bytes;
    }

private:
    std::uint32_t FPacked = 0;
    std::uint32_t FSize = 0;
};

// Turns every CR LF, lone CR and lone LF into the chosen line break and folds every line before
// its 81st byte. Fed one byte at a time; it never waits for the next byte to decide.
class TLineBreakConverter {
public:
    static constexpr int FoldWidth = 80;

    explicit TLineBreakConverter(TLineBreakStyle style) noexcept;

    TConvertedBytes ConvertByte(std::uint8_t byte) noexcept {
        if (byte > CR) [[likely]] {  // text is nearly all bytes above CR, all of them ordinary
            return Ordinary(byte);
        }
        if (byte == LF) {
            const bool completesPair = FPrevious == TPrevious::CarriageReturn;
            FPrevious = TPrevious::LineFeed;
            if (completesPair) {
                return {};  // the break of this CR LF is out already
            }
            // A lone LF, or one after an LF: a line break of its own, so blank lines survive.
            FColumn = 0;
            return FBreak;
        }
        if (byte == CR) {
            FPrevious = TPrevious::CarriageReturn;
            FColumn = 0;
            return FBreak;
        }
        return Ordinary(byte);
    }

private:
    enum class TPrevious : std::uint8_t { None, CarriageReturn, LineFeed, Other };

    TConvertedBytes Ordinary(std::uint8_t byte) noexcept {
        FPrevious = TPrevious::Other;
        if (++FColumn > FoldWidth) {
            FColumn = 1;  // the fold: this byte begins the next line
            return FBreak.Plus(byte);
        }
        return TConvertedBytes().Plus(byte);
    }

    TConvertedBytes FBreak;
    int FColumn = 0;
    TPrevious FPrevious = TPrevious::None;
};

}  // namespace kalvento
