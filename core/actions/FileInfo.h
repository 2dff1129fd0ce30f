#pragma once

#include <optional>
#include <string_view>

#include "core/convert/LineBreakCounts.h"
#include "core/text/CharacterRules.h"
#include "core/text/FoldWidth.h"

namespace kalvento {

// How a file is counted: by bytes, or by the characters of a set (found per file, the set then
// the fallback), the lengths of UTF-8 lines in columns where asked.
struct TCountSettings {
    std::optional<TCharacterSet> Characters = {};
    bool FindCharacters = false;
    bool Columns = false;
    bool DescribeText = false;  // tell what the text is (Ascii, Encoding, Utf8Mark), or leave it
    int Width = FoldWidth;      // what OverWidth and Split count against; 0: no fold
};

// The counts of a named file or of standard input, read to its end; a pipe, a terminal or a
// socket is waited on until its writer ends it, as a conversion waits. Raises EInOutError.
TLineBreakCounts CountLineBreaks(std::string_view name, const TCountSettings& settings);
TLineBreakCounts CountStandardInputLineBreaks(const TCountSettings& settings);

}  // namespace kalvento
