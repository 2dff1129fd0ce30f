/*
 * Gives a plain, separate account of what a text holds, for the tests to check faster code
 * against. OracleCharacterLength decodes one character at a time. OracleEncoding walks the text
 * with it, once as UTF-8 and once as Shift-JIS. OracleCounts first cuts the text into lines at its
 * line breaks, then measures each line with the same function. No state is shared between calls.
 */
#include "tests/support/CharacterOracle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/text/CharacterColumns.h"

namespace kalvento::testing {

std::size_t OracleCharacterLength(std::string_view text, std::size_t at, bool shiftJis) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(text[i]));
    };
    const unsigned first = byte(at);
    if (shiftJis) {
        // A lead byte whose second byte would lie past the text counts alone, like any byte that
        // cannot lead a pair.
        const bool lead = (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC);
        if (!lead || at + 1 >= text.size()) {
            return 1;
        }
        const unsigned second = byte(at + 1);
        return (second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC) ? 2 : 1;
    }
    std::size_t length = 0;
    unsigned codePoint = 0;
    // The top bits of the first byte give the sequence length. Continuation bytes (0x80–0xBF) and
    // bytes from 0xF8 up count alone.
    if (first >= 0xC0 && first < 0xE0) {
        length = 2;
        codePoint = first & 0x1F;
    } else if (first >= 0xE0 && first < 0xF0) {
        length = 3;
        codePoint = first & 0x0F;
    } else if (first >= 0xF0 && first < 0xF8) {
        length = 4;
        codePoint = first & 0x07;
    } else {
        return 1;
    }
    // A sequence cut short by the end of the text counts as one byte.
    if (at + length > text.size()) {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 1;
        }
        // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so the
        // length is 2.
        codePoint = codePoint << 6 | (byte(at + i) & 0x3F);
    }
    // The smallest code point each length may carry, so that overlong forms count as one byte: C0
    // 80 decodes to 0, below 0x80, so it gives 1. Entries 0 and 1 are never read.
    const unsigned shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = codePoint >= shortest[length] && codePoint <= 0x10FFFF &&
                       !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
    return valid ? length : 1;
}

TOracleEncoding OracleEncoding(std::string_view text) {
    TOracleEncoding found;
    found.Utf8Mark = text.starts_with("\xEF\xBB\xBF");
    for (const bool shiftJis : {false, true}) {
        for (std::size_t at = 0; at < text.size();) {
            const auto byte = static_cast<unsigned char>(text[at]);
            const std::size_t length = OracleCharacterLength(text, at, shiftJis);
            // A byte that stands as a character on its own is ASCII, or, in Shift-JIS, a byte from
            // A1 to DF. Any other byte whose length comes out as 1 is invalid.
            const bool single = byte < 0x80 || (shiftJis && byte >= 0xA1 && byte <= 0xDF);
            if (length == 1 && !single) {
                ++(shiftJis ? found.InvalidShiftJis : found.InvalidUtf8);
            }
            found.Ascii = found.Ascii && byte < 0x80;
            at += length;
        }
    }
    return found;
}

TLineBreakCounts OracleCounts(std::string_view text, std::optional<TCharacterSet> characters,
                              bool columns, int width) {
    TLineBreakCounts counts;
    // Split into lines by the converter's rules, keeping where each line starts.
    std::vector<std::pair<std::size_t, std::size_t>> lines;  // start, length
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the first 0x1A counts. Its line number is 1-based: the lines completed so far, plus
        // one.
        if (text[i] == '\x1A' && !counts.EndMarkAt) {
            counts.EndMarkAt = static_cast<std::int64_t>(i);
            counts.EndMarkLine = static_cast<std::int64_t>(lines.size()) + 1;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++counts.CrLf;
        } else if (text[i] == '\r') {
            ++counts.Cr;
        } else if (text[i] == '\n' && !(i > 0 && text[i - 1] == '\r')) {
            ++counts.Lf;
        } else {
            // Any byte that is not a line break leaves the line open.
            continue;
        }
        lines.emplace_back(start, i - start);
        const auto line = static_cast<std::int64_t>(lines.size());
        // An LF counts toward the LF field, a CR followed by LF toward CR LF, and any other CR
        // toward CR alone.
        std::int64_t& first = text[i] == '\n'                              ? counts.FirstLfLine
                              : i + 1 < text.size() && text[i + 1] == '\n' ? counts.FirstCrLfLine
                                                                           : counts.FirstCrLine;
        // Only the first line of each kind is kept; 0 means none seen yet.
        first = first == 0 ? line : first;
        start = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
        // The next line starts past the whole break, and ++i then lands on it. For "a\r\nb", the
        // CR at 1 gives start 3 and i = 2.
        i = start - 1;
    }
    // A text that ends in a line break adds no empty line. An empty text has no lines at all.
    if (start < text.size()) {
        lines.emplace_back(start, text.size() - start);
    }
    counts.StartsWithUtf8Mark = text.starts_with("\xEF\xBB\xBF");
    const bool utf8 = characters == TCharacterSet::Utf8;
    for (const auto& [lineStart, length] : lines) {
        ++counts.Lines;
        // The line's length as a fold by these characters measures it.
        std::int64_t measured = static_cast<std::int64_t>(length);
        if (utf8 && columns) {
            measured = 0;
            for (std::size_t at = lineStart; at < lineStart + length;) {
                const std::size_t characterLength =
                    OracleCharacterLength(text.substr(0, lineStart + length), at, false);
                measured += characterLength > 1
                                ? Utf8CharacterColumns(
                                      reinterpret_cast<const std::uint8_t*>(text.data()) + at,
                                      characterLength)
                                : 1;
                at += characterLength;
            }
        } else if (utf8 && lineStart == 0 && text.starts_with("\xEF\xBB\xBF")) {
            measured -= 3;  // the byte-order mark counts in no line
        }
        counts.Longest = std::max(counts.Longest, measured);
        // A width of 0 puts no line over it.
        const bool over = width > 0 && measured > width;
        counts.OverWidth += over ? 1 : 0;
        // Folding by bytes, every line over the width is folded.
        if (!characters) {
            counts.Folded += over ? 1 : 0;
            continue;
        }
        // Folded where a second character that takes room follows the first one that does.
        int taking = 0;
        // By bytes, the UTF-8 mark is skipped. By columns, the mark takes whatever columns its
        // data gives it.
        for (std::size_t at =
                 lineStart +
                 (utf8 && !columns && lineStart == 0 && text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
             at < lineStart + length;) {
            const std::size_t characterLength = OracleCharacterLength(
                text.substr(0, lineStart + length), at, characters == TCharacterSet::ShiftJis);
            const int room =
                utf8 && columns && characterLength > 1
                    ? Utf8CharacterColumns(reinterpret_cast<const std::uint8_t*>(text.data()) + at,
                                           characterLength)
                    : static_cast<int>(columns ? 1 : characterLength);
            taking += room > 0 ? 1 : 0;
            at += characterLength;
        }
        // A line over the width whose only character that takes room is a single one cannot fold.
        counts.Folded += over && taking >= 2 ? 1 : 0;
        // Each character of the line, parsed from the start of the text; a byte fold falls after
        // every width-th byte of the line, and splits the character that spans it.
        std::size_t at = lineStart;
        while (at < lineStart + length) {
            const std::size_t characterLength = OracleCharacterLength(
                text.substr(0, lineStart + length), at, characters == TCharacterSet::ShiftJis);
            const std::size_t from = at - lineStart;
            const std::size_t to = from + characterLength;  // one past its last byte
            for (std::size_t fold = static_cast<std::size_t>(width); width > 0 && fold < length;
                 fold += static_cast<std::size_t>(width)) {
                // A fold splits a character when it lands strictly inside its bytes. With width
                // 80, a 3-byte character at 79..81 (to = 82) is split by fold 80. Folds at the
                // line's end are not tried.
                counts.Split += from < fold && fold < to ? 1 : 0;
            }
            at += characterLength;
        }
    }
    return counts;
}

}  // namespace kalvento::testing
