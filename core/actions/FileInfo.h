#pragma once

#include <optional>
#include <string_view>

#include "core/convert/LineBreakCounts.h"
#include "core/file/FileDescriptor.h"
#include "core/replace/LeftAlone.h"
#include "core/text/CharacterRules.h"
#include "core/text/FoldWidth.h"
#include "core/text/TextEncoding.h"

namespace kalvento {

// How a file is counted: by bytes, or by the characters of a set (found per file, the set then
// the fallback), the lengths of UTF-8 lines in columns where asked.
struct TCountSettings {
    std::optional<TCharacterSet> Characters = {};
    bool FindCharacters = false;
    bool Columns = false;
    bool DescribeText = false;  // tell what the text is (Ascii, Encoding, Utf8Mark), or leave it
    int Width = FoldWidth;      // what OverWidth and Split count against; 0: no fold
    // Where the first few lines of each kind are (TLinePlaces), and the limit they are
    // measured against too.
    std::size_t ReportPlaces = 0;
    int LineLimit = 0;
    // Count the text as it would be written in this encoding (--to-encoding), read in
    // FromEncoding or the one found; counted by the characters of the written encoding.
    std::optional<TCharacterSet> ToEncoding = {};
    std::optional<TTextEncoding> FromEncoding = {};
    TByteOrderMark Mark = TByteOrderMark::Keep;
    bool Replace = false;
};

// The counts of a named file or of standard input, read to its end; a pipe, a terminal or a
// socket is waited on until its writer ends it, as a conversion waits. Raises EInOutError.
TLineBreakCounts CountLineBreaks(std::string_view name, const TCountSettings& settings);
TLineBreakCounts CountStandardInputLineBreaks(const TCountSettings& settings);

// The same of a named file opened already, reached by the links the caller trusts.
TLineBreakCounts CountOpenedFile(TFileDescriptor file, const TCountSettings& settings);

// The counts of a file found in a folder, reached by the links of this user and of root alone
// and counted only where it is a plain file that a conversion in place would not leave alone
// for its bytes: else why it is left alone, and no counts.
struct TFoundFileCounts {
    std::optional<TLineBreakCounts> Counts;
    std::optional<TLeftAlone> LeftAlone;
};
TFoundFileCounts CountFoundFile(std::string_view name, const TCountSettings& settings);

// Whether git, deciding for itself (text=auto), would take the named file as binary, reached by
// the links of this user and of root alone; none where it cannot be read.
std::optional<bool> GitTakesAsBinary(std::string_view name);

}  // namespace kalvento
