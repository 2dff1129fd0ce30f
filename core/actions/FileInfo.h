#pragma once

#include <optional>
#include <string_view>

#include "core/convert/LineBreakCounts.h"
#include "core/text/CharacterRules.h"
#include "core/text/TextEncoding.h"

namespace kalvento {

// How a file is counted: by bytes, or by the characters of a set (found per file, the set then
// the fallback), the lengths of UTF-8 lines in columns where asked.
struct TCountSettings {
    std::optional<TCharacterSet> Characters = {};
    bool FindCharacters = false;
    bool Columns = false;
    bool DescribeText = false;  // tell what the text is (Ascii, Encoding, Utf8Mark), or leave it
    // Count the text as it would be written in this encoding (--to-encoding), read in
    // FromEncoding or the one found; counted by the characters of the written encoding.
    std::optional<TCharacterSet> ToEncoding = {};
    std::optional<TTextEncoding> FromEncoding = {};
    TMarkChoice Mark = TMarkChoice::Keep;
    bool Replace = false;
};

// The counts of a named file or of standard input, read to its end; a pipe, a terminal or a
// socket is waited on until its writer ends it, as a conversion waits. Raises EInOutError.
TLineBreakCounts CountLineBreaks(std::string_view name, const TCountSettings& settings);
TLineBreakCounts CountStandardInputLineBreaks(const TCountSettings& settings);

}  // namespace kalvento
