#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/text/FoldWidth.h"
#include "core/text/LineBreakStyle.h"

namespace kalvento::testing {

// What one input byte becomes: nothing, a line break, the byte, or a line break and the byte.
// The bytes are packed into one word, first byte lowest.
class TConvertedBytes {
public:
    constexpr TConvertedBytes() = default;
    constexpr TConvertedBytes(std::uint32_t packed, std::uint32_t size) noexcept
        : FPacked(packed), FSize(size) {}

    constexpr std::uint32_t Size() const noexcept { return FSize; }
    constexpr bool Empty() const noexcept { return FSize == 0; }

    // Appends one more byte behind those held; at most three fit.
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

// The conversion's rule by its definition, one byte at a time: every CR LF, lone CR and lone LF
// becomes the chosen line break, and every line folds before the byte that would make it longer
// than the width (80 unless told; 0: no fold). The tests measure every faster path against it;
// it shares no code with them.
class TByteRule {
public:
    explicit TByteRule(TLineBreakStyle style, int width = FoldWidth) noexcept : FWidth(width) {
        for (const char byte : LineBreakSequence(style)) {
            FBreak = FBreak.Plus(static_cast<std::uint8_t>(byte));
        }
    }

    TConvertedBytes ConvertByte(std::uint8_t byte) noexcept {
        if (byte == LF) {
            if (std::exchange(FAfterCarriageReturn, false)) {
                return {};  // the break of this CR LF is out already
            }
            // A lone LF, or one after an LF: a line break of its own, so blank lines survive.
            FColumn = 0;
            return FBreak;
        }
        if (byte == CR) {
            FAfterCarriageReturn = true;
            FColumn = 0;
            return FBreak;
        }
        FAfterCarriageReturn = false;
        if (++FColumn > FWidth && FWidth != 0) {
            FColumn = 1;  // the fold: this byte begins the next line
            return FBreak.Plus(byte);
        }
        return TConvertedBytes().Plus(byte);
    }

private:
    TConvertedBytes FBreak;
    long long FWidth;
    long long FColumn = 0;  // ordinary bytes on the current output line
    bool FAfterCarriageReturn = false;
};

}  // namespace kalvento::testing
