#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/convert/TranscodingReport.h"
#include "core/kernels/LineBreakSearch.h"
#include "core/text/CharacterRules.h"
#include "core/text/FoldWidth.h"
#include "core/text/LineBreakStyle.h"
#include "core/text/TextBuffer.h"
#include "core/text/TextEncoding.h"
#include "core/text/TextEnds.h"

namespace kalvento {

// Where a text's lines are, for a report that names them: the first few lines (1 for the first)
// ended by each line break, the first few longer than the width and than a limit, with their
// lengths, and how many are longer than the limit. Empty unless asked for.
struct TLinePlaces {
    std::vector<std::int64_t> CrLf = {};
    std::vector<std::int64_t> Lf = {};
    std::vector<std::int64_t> Cr = {};
    std::vector<std::pair<std::int64_t, std::int64_t>> OverWidth = {};  // line, length
    std::vector<std::pair<std::int64_t, std::int64_t>> OverLimit = {};
    std::int64_t OverLimitCount = 0;

    friend bool operator==(const TLinePlaces&, const TLinePlaces&) = default;
};

// What a whole file holds, by the converter's rules: CR LF is one line break, a CR or an LF
// alone another, an LF after an LF a line break of its own. Every byte counts, those after a
// Ctrl+Z too; the Ctrl+Z is where a conversion would end.
struct TLineBreakCounts {
    std::int64_t CrLf = 0;
    std::int64_t Lf = 0;         // alone
    std::int64_t Cr = 0;         // alone
    std::int64_t Lines = 0;      // lines ended by a break, and a last one without
    std::int64_t Longest = 0;    // bytes of the longest line, its break not counted
    std::int64_t OverWidth = 0;  // lines longer than the width
    // Of those, the lines a conversion folds: all but a line of one character wider than the
    // whole width (a fold by characters at a width under four bytes, or under two columns).
    std::int64_t Folded = 0;
    std::optional<std::int64_t> EndMarkAt = {};  // where the first Ctrl+Z stands
    std::int64_t Split = 0;  // characters that a byte fold would split, for a character set
    // The line that the first of each line break ends (1 for the first line), 0 where there is
    // none: which came first, where several are as frequent.
    std::int64_t FirstCrLfLine = 0;
    std::int64_t FirstLfLine = 0;
    std::int64_t FirstCrLine = 0;
    // Whether the first bytes are a UTF-8 byte-order mark (whatever else is asked).
    bool StartsWithUtf8Mark = false;
    std::int64_t EndMarkLine = 0;  // the line the first Ctrl+Z stands on
    TLinePlaces Places = {};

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
// folded (the counts were made at the conversion's width), or a line break is not the style's.
// Folding whole characters changes exactly the same files, since only lines longer than the
// width are folded either way.
bool ConversionWouldChange(const TLineBreakCounts& counts, TLineBreakStyle style) noexcept;

// The most frequent line break of the counts; where two or three are as frequent, the one met
// first among them. None where the text has no line break.
std::optional<TLineBreakStyle> MostFrequentLineBreak(const TLineBreakCounts& counts) noexcept;

// Whether the text ends without a line break after bytes: its last line lacks one.
bool LastLineLacksLineBreak(const TLineBreakCounts& counts) noexcept;

// What a conversion is asked to make of a text besides its line breaks' style: the counts are
// taken at its width.
struct TConversionEnds {
    TFinalLineBreak FinalLineBreak = TFinalLineBreak::Keep;
    TByteOrderMark Mark = TByteOrderMark::Keep;
    bool MarkAllowed = true;  // the text is one a UTF-8 mark may be written before
};

// True when a conversion to the style with those ends would change the text: as the other
// overload, or a last line break added or taken away, or a mark written or dropped.
bool ConversionWouldChange(const TLineBreakCounts& counts, TLineBreakStyle style,
                           const TConversionEnds& ends) noexcept;

// Counts a file in one pass, block by block, at the speed of the conversion's search for line
// breaks: it looks at single bytes only at line breaks and where a byte fold would fall.
class TLineBreakCounter {
public:
    // With a character set, Split counts the characters that a byte fold would split, and lines
    // are measured as a fold by those characters measures them: a UTF-8 byte-order mark at the
    // start counts in none, and by columns a UTF-8 line's length is its terminal columns.
    // OverWidth and Split count against the width (0: no line is folded, none counts).
    explicit TLineBreakCounter(std::optional<TCharacterSet> characters = {},
                               std::size_t blockSize = 64 * 1024, bool columns = false,
                               TKernel kernel = ChosenKernel(), int width = FoldWidth);

    // The next bytes of the file.
    void Count(const std::uint8_t* data, std::size_t size);
    // The counts so far, of every byte but the last few, which wait for the bytes behind them:
    // enough to see early that a conversion would change the text.
    const TLineBreakCounts& SoFar() const noexcept { return FCounts; }
    // Notes where the first `most` lines of each kind are, and counts the lines longer than
    // the limit too (0: none).
    void ReportPlaces(std::size_t most, int limit) noexcept {
        FPlacesMost = most;
        FLimit = limit;
    }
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
    bool SplitsBefore(const std::uint8_t* fold, std::size_t behind,
                      const std::uint8_t* stretchBegin, const std::uint8_t* end,
                      bool atEnd) const noexcept;
    void NoteLeadBytes(const std::uint8_t* bytes, std::size_t length) noexcept;
    std::int64_t ColumnsOf(const std::uint8_t* begin, const std::uint8_t* stretchEnd,
                           const std::uint8_t* end, bool atEnd) noexcept;
    void EndLine() noexcept;

    std::optional<TCharacterSet> FCharacters;
    std::int64_t FWidth = FoldWidth;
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
    // Folding by characters: the line's first bytes (a byte-order mark's and one character's),
    // and by columns how many of its characters take any (two at most: enough to fold).
    std::size_t FPlacesMost = 0;
    std::int64_t FLimit = 0;
    std::uint8_t FLineHead[7] = {};
    std::size_t FLineHeadSize = 0;
    int FTakingColumns = 0;
};

}  // namespace kalvento
