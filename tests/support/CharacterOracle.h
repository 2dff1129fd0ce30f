#pragma once

#include <cstddef>
#include <string_view>

#include "core/convert/LineBreakCounts.h"

namespace kalvento::testing {

// The length of the valid character at text[at] (1 for a byte of none), found its own way, apart
// from the code under test: a UTF-8 sequence decoded to its code point and checked against the
// ranges Unicode allows, or a Shift-JIS pair by its two byte ranges.
std::size_t OracleCharacterLength(std::string_view text, std::size_t at, bool shiftJis);

// The counts of a whole text, byte by byte, the plain way: what TLineBreakCounter must give. By
// characters, a UTF-8 byte-order mark at the start counts in no line; by columns, a UTF-8
// character's length is the columns of the Unicode data (whose table is checked on its own).
// Lines longer than the width are over it, and a byte fold at it splits (0: none).
TLineBreakCounts OracleCounts(std::string_view text, std::optional<TCharacterSet> characters,
                              bool columns = false, int width = 80);

// What a text is, character by character: what an encoding scan must find.
struct TOracleEncoding {
    bool Ascii = true;
    std::int64_t InvalidUtf8 = 0;
    std::int64_t InvalidShiftJis = 0;
    bool Utf8Mark = false;
};
TOracleEncoding OracleEncoding(std::string_view text);

}  // namespace kalvento::testing
