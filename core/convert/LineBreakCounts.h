#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/convert/TranscodingReport.h"
#include "core/kernels/LineBreakSearch.h"
#include "core/text/CharacterRules.h"
#include "core/text/FoldWidth.h"
#include "core/text/LineBreakStyle.h"
#include "core/text/TextBuffer.h"
#include "core/text/TextEncoding.h"

namespace kalvento {

// What a whole file holds, by the converter's rules: CR LF is one line break, a CR or an LF
// alone another, an LF after an LF a line break of its own. Every byte counts, those after a
// Ctrl+Z too; the Ctrl+Z is where a conversion would end.
struct TLineBreakCounts {
    std::int64_t CrLf = 0;
    std::int64_t Lf = 0;                         // alone
    std::int64_t Cr = 0;                         // alone
    std::int64_t Lines = 0;                      // lines ended by a break, and a last one without
    std::int64_t Longest = 0;                    // bytes of the longest line, its break not counted
    std::int64_t Over80 = 0;                     // lines that a conversion folds
    std::optional<std::int64_t> EndMarkAt = {};  // where the first Ctrl+Z stands
    std::int64_t Split = 0;  // characters that a byte fold would split, for a character set

    // Where asked, what the text up to its first Ctrl+Z is: ASCII, else valid UTF-8, else valid
    // Shift-JIS, else neither (none); and whether it begins with a UTF-8 byte-order mark.
    bool Ascii = false;
    std::optional<TCharacterSet> Encoding = {};
    bool Utf8Mark = false;
    // Where asked, the encoding the text is found in as --to-encoding reads it (UTF-16 by its
    // mark), where some encoding reads it without a fault.
    std::optional<TTextEncoding> Found = {};
    // Counted as written in another encoding: how the text went into it.
    std::optional<TTranscodingReport> Transcoding = {};
    // Counted by characters: their set, and the bytes that are no character of it.
    std::optional<TCharacterSet> Characters = {};
    std::int64_t InvalidBytes = 0;

    friend bool operator==(const TLineBreakCounts&, const TLineBreakCounts&) = default;
};

// True when converting to the style would change the file: a Ctrl+Z ends it early, a line is
// folded, or a line break is not the style's. Folding whole characters changes exactly the
// same files, since only lines of more than 80 bytes are folded either way.
bool ConversionWouldChange(const TLineBreakCounts& counts, TLineBreakStyle style) noexcept;

// Counts a file in one pass, block by block, at the speed of the conversion's search for line
// breaks: it looks at single bytes only at line breaks and where a byte fold would fall.
class TLineBreakCounter {
public:
    // With a character set, Split counts the characters that a byte fold would split, and lines
    // are measured as a fold by those characters measures them: a UTF-8 byte-order mark at the
    // start counts in none, and by columns a UTF-8 line's length is its terminal columns.
    explicit TLineBreakCounter(std::optional<TCharacterSet> characters = {},
                               std::size_t blockSize = 64 * 1024, bool columns = false,
                               TKernel kernel = ChosenKernel());

    // The next bytes of the file.
    void Count(const std::uint8_t* data, std::size_t size);
    // The end of the file, and the counts.
    TLineBreakCounts Finish();

private:
    // A few counted bytes are kept for a look back from a fold, and a few uncounted ones for a
    // look ahead; new bytes go behind them.
    static constexpr std::size_t LookBehind = 3;
    static constexpr std::size_t LookAhead = 3;

    std::uint8_t* Room() noexcept { return FBuffer.Data() + FKept; }
    std::size_t RoomSize() const noexcept { return FBuffer.BlockSize() - FKept; }
    void CountNew(std::size_t size, bool atEnd);
    void CountRange(const std::uint8_t* begin, const std::uint8_t* limit, const std::uint8_t* end,
                    bool atEnd);
    void CountSplits(const std::uint8_t* begin, const std::uint8_t* stretchEnd,
                     const std::uint8_t* end, bool atEnd);
    bool SplitsBefore(const std::uint8_t* fold, const std::uint8_t* stretchBegin,
                      const std::uint8_t* end, bool atEnd) const noexcept;
    void NoteLeadBytes(const std::uint8_t* bytes, std::size_t length) noexcept;
    std::int64_t ColumnsOf(const std::uint8_t* begin, const std::uint8_t* stretchEnd,
                           const std::uint8_t* end, bool atEnd) noexcept;
    void EndLine() noexcept;

    std::optional<TCharacterSet> FCharacters;
    TFindLineBreak FFindLineBreak;
    bool FColumns = false;        // UTF-8 lines measured in columns
    std::size_t FSkipBytes = 0;   // of a character measured already, behind the last range
    std::int64_t FUncounted = 0;  // bytes of the current line that count in its length not
    TLineBreakCounts FCounts;
    TBlockBuffer FBuffer;
    std::size_t FKept = 0;     // bytes kept at the start of the buffer
    std::size_t FCounted = 0;  // of which counted already
    std::int64_t FOffset = 0;  // where the first uncounted byte stands in the file
    std::int64_t FLine = 0;    // bytes on the current line
    bool FAfterCarriageReturn = false;
    std::int64_t FLineBytes = 0;  // bytes on the current line, where FLine counts columns
    bool FLineHasBytes = false;   // a line of no columns is a line all the same
    bool FLeadRunOdd = false;     // Shift-JIS: as the converter keeps it
};

}  // namespace kalvento
