#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/text/FoldWidth.h"
#include "core/text/LineBreakStyle.h"
#include "core/text/TextBuffer.h"

namespace kalvento::fuzz {

// What the first three bytes of a conversion target's input choose, and the text behind them up
// to its first Ctrl+Z, where a conversion's input ends.
struct TConversionFuzzInput {
    TLineBreakStyle Style = TLineBreakStyle::MsDos;  // the first byte, modulo 3
    unsigned MoreChoice = 0;  // the rest of the first byte, for the target (modulo 3)
    int Width = FoldWidth;    // and the rest of that: the usual one, none, or one around an edge
    std::size_t Block = 0;    // the second byte: one of the blocks given, or 1 to 128
    std::int64_t Budget = 0;  // the third byte: a power of two up to 4096, or 1 to 128
    std::string_view Text;
};

inline std::optional<TConversionFuzzInput> ReadConversionFuzzInput(
    const std::uint8_t* data, std::size_t size, std::span<const std::size_t> blocks) {
    if (size < 3) {
        return std::nullopt;
    }
    TConversionFuzzInput input;
    input.Style = static_cast<TLineBreakStyle>(data[0] % 3);
    input.MoreChoice = data[0] / 3u;
    // Around one byte, the look back of a fold by characters, the converter's 64-byte blocks and
    // the usual 80, and beyond any line.
    static constexpr int Widths[] = {FoldWidth, 0,  1,  2,  3,  4,
                                     63,        64, 65, 79, 81, LargestFoldWidth};
    input.Width = Widths[input.MoreChoice / 3 % std::size(Widths)];
    input.Block = data[1] < 128 ? blocks[data[1] % blocks.size()] : data[1] - 127u;
    input.Budget = data[2] < 128 ? std::int64_t{1} << (data[2] % 13) : data[2] - 127;
    input.Text = std::string_view(reinterpret_cast<const char*>(data + 3), size - 3);
    input.Text = input.Text.substr(0, input.Text.find(static_cast<char>(EndMark)));
    return input;
}

inline bool IsBreakByte(char byte) {
    return byte == CR || byte == LF;
}

}  // namespace kalvento::fuzz
