#pragma once

#include <cstdint>
#include <string_view>

#include "LineBreakStyle.h"

namespace kalvento {

// What one input byte becomes: nothing, a line break, the byte, or a line break and the byte.
struct TConvertedBytes {
    std::uint8_t Bytes[3];
    std::uint8_t Size;

    bool Empty() const noexcept { return Size == 0; }
    std::string_view View() const noexcept { return {reinterpret_cast<const char*>(Bytes), Size}; }
};

// Turns every CR LF, lone CR and lone LF into the chosen line break and folds every line before
// its 81st byte. Fed one byte at a time; it never waits for the next byte to decide.
class TLineBreakConverter {
public:
    static constexpr int FoldWidth = 80;

    explicit TLineBreakConverter(TLineBreakStyle style) noexcept;

    TConvertedBytes ConvertByte(std::uint8_t byte) noexcept {
        const TPrevious previous = FPrevious;
        if (byte == LF) {
            FPrevious = TPrevious::LineFeed;
            if (previous == TPrevious::CarriageReturn) {
                return {{}, 0};  // completes CR LF, whose break is out already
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
        FPrevious = TPrevious::Other;
        if (++FColumn > FoldWidth) {
            FColumn = 1;
            TConvertedBytes folded = FBreak;
            folded.Bytes[folded.Size++] = byte;
            return folded;
        }
        return {{byte}, 1};
    }

private:
    enum class TPrevious : std::uint8_t { None, CarriageReturn, LineFeed, Other };

    TConvertedBytes FBreak;
    int FColumn = 0;
    TPrevious FPrevious = TPrevious::None;
};

}  // namespace kalvento
