#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/kernels/LineBreakBlocks.h"
#include "core/text/CharacterColumns.h"
#include "core/text/CharacterRules.h"
#include "core/text/LineBreakStyle.h"

namespace kalvento {

// The fold by terminal columns (--columns): how far a line of UTF-8 text goes before it ends, is
// folded, or waits for the rest of a character; the converter then copies the stretch at once.

// Why a stretch of columns ends: at a line break, the end of the run or of the budget (the
// caller knows which), before a character that does not fit, or at a character whose rest
// is still to come.
enum class TColumnStop : std::uint8_t { Break, Fold, CharacterBegun };
struct TColumnStretch {
    const std::uint8_t* End;
    std::int64_t Column;
    TColumnStop Stop;
};

// The state of a line folded by columns that a measure reads and changes: its column, the width
// it folds at, whether a UTF-8 byte-order mark may still begin the text (it takes no column),
// and the count of bytes of no character so far.
struct TColumnLine {
    std::int64_t Column;
    std::int64_t Width;
    bool MarkPending;
    std::int64_t InvalidBytes;
};

// Whether a character of this width, met at the column, begins the next line instead: it would
// end past the width, and the line holds something already. A character of no columns stays
// with the one before it, even one wider than the whole line.
constexpr bool FoldsBeforeColumn(std::int64_t column, int width, std::int64_t lineWidth) noexcept {
    return column > 0 && width > 0 && column + width > lineWidth;
}

// The columns of one UTF-8 character of the line; the byte-order mark that begins the text,
// none.
constexpr int ColumnsOfCharacter(const std::uint8_t* bytes, std::size_t length,
                                 bool& markPending) noexcept {
    if (markPending) [[unlikely]] {
        markPending = false;
        if (length == 3 && BeginsWithUtf8Mark(bytes, bytes + length)) {
            return 0;
        }
    }
    return length > 1 ? Utf8CharacterColumns(bytes, length) : static_cast<int>(length);
}

// The characters from next on that the line takes: ASCII runs a word or a vector at a time;
// runs of CJK and Hangul characters, whose lead bytes tell their two columns, up to ten at a
// time; the other three-byte characters by their first two bytes where the table allows,
// else decoded; a byte of no character takes one. The stretch never reaches past the budget.
template <class TBlocks>
TColumnStretch MeasureColumns(const std::uint8_t* next, const std::uint8_t* end,
                              std::int64_t budget, TColumnLine& line) noexcept {
    std::int64_t column = line.Column;
    const std::int64_t lineWidth = line.Width;
    const std::uint8_t* const limit = next + std::min<std::int64_t>(end - next, budget);
    while (next < limit) {
        const std::uint8_t byte = *next;
        if (byte == LF || byte == CR) {
            return {next, column, TColumnStop::Break};
        }
        if (byte < 0x80) {
            if (column >= lineWidth) {
                return {next, column, TColumnStop::Fold};
            }
            const auto run =
                std::min<std::int64_t>({static_cast<std::int64_t>(TBlocks::AsciiRun(next)),
                                        limit - next, lineWidth - column});
            column += run;
            next += run;
            continue;
        }
        if (IsWideThreeByteLead(byte) && !line.MarkPending) {
            // Characters of two columns each, as many as fit; one alone on an empty line.
            const std::int64_t characters = std::min<std::int64_t>(
                {static_cast<std::int64_t>(TBlocks::WideRun(next)) / 3, (limit - next) / 3,
                 std::max<std::int64_t>((lineWidth - column) / 2, column == 0 ? 1 : 0)});
            if (characters > 0) {
                column += 2 * characters;
                next += 3 * characters;
                continue;
            }
        }
        // Most other characters of a Japanese text: three bytes, checked at once, and most of
        // them known wide by their first two.
        if (byte >= 0xE1 && byte <= 0xEF && byte != 0xED && end - next >= 3 &&
            character_rules::IsUtf8Continuation(next[1]) &&
            character_rules::IsUtf8Continuation(next[2]) && !line.MarkPending) {
            const int width =
                (column_table::WideThreeByteRows[byte & 0x0F] >> (next[1] & 0x3F) & 1) != 0
                    ? 2
                    : CodePointColumns((byte & 0x0Fu) << 12 | (next[1] & 0x3Fu) << 6 |
                                       (next[2] & 0x3Fu));
            if (FoldsBeforeColumn(column, width, lineWidth)) {
                return {next, column, TColumnStop::Fold};
            }
            column += width;
            next += 3;
            continue;
        }
        const std::size_t length =
            CharacterLength(TCharacterSet::Utf8, next, static_cast<std::size_t>(end - next), false);
        if (length == 0) {
            return {next, column, TColumnStop::CharacterBegun};
        }
        const int width = ColumnsOfCharacter(next, length, line.MarkPending);
        if (FoldsBeforeColumn(column, width, lineWidth)) {
            return {next, column, TColumnStop::Fold};
        }
        line.InvalidBytes += length == 1 ? 1 : 0;
        column += width;
        next += length;
    }
    return {next, column, TColumnStop::Break};
}

}  // namespace kalvento
