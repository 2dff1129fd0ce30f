#pragma once

#include <cstddef>
#include <string_view>

#include "core/LineBreakCounts.h"

namespace kalvento::testing {

// The length of the valid character at text[at] (1 for a byte of none), found its own way, apart
// from the code under test: a UTF-8 sequence decoded to its code point and checked against the
// ranges Unicode allows, or a Shift-JIS pair by its two byte ranges.
std::size_t OracleCharacterLength(std::string_view text, std::size_t at, bool shiftJis);

// The counts of a whole text, byte by byte, the plain way: what TLineBreakCounter must give.
TLineBreakCounts OracleCounts(std::string_view text, std::optional<TCharacterSet> characters);

}  // namespace kalvento::testing
