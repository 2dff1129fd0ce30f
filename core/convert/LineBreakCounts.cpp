/*
 * Counts a file's line breaks, lines and over-wide lines in one pass, and decides from those
 * counts whether a conversion would change the file. Count copies each piece of input into a block
 * buffer. CountNew counts all of it but the last LookAhead bytes, and keeps up to LookBehind
 * counted bytes before them so that a fold can look back and a character can be measured ahead.
 * CountRange steps over line breaks byte by byte and hands the stretches between them to
 * CountSplits, ColumnsOf and EndLine. Finish must come last: it counts the held-back bytes and
 * then the last line if that line has no break.
 */
#include "core/convert/LineBreakCounts.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/kernels/LineBreakSearch.h"
#include "core/text/CharacterColumns.h"

namespace kalvento {

// A Ctrl+Z or a folded line changes the file whatever the style; otherwise the file changes only
// where a break of another kind is present. For example, Unix style with CrLf 0 and Cr 2 gives
// true, while a text with only LFs gives false.
bool ConversionWouldChange(const TLineBreakCounts& counts, TLineBreakStyle style) noexcept {
    if (counts.EndMarkAt || counts.Folded > 0) {
        return true;
    }
    switch (style) {
        case TLineBreakStyle::MsDos:
            return counts.Lf + counts.Cr > 0;
        case TLineBreakStyle::Unix:
            return counts.CrLf + counts.Cr > 0;
        case TLineBreakStyle::Macintosh:
            return counts.CrLf + counts.Lf > 0;
    }
    // Reached only by a style value outside the three listed, which is taken as a change.
    return true;
}

std::optional<TLineBreakStyle> MostFrequentLineBreak(const TLineBreakCounts& counts) noexcept {
    struct TKind {
        TLineBreakStyle Style;
        std::int64_t Count;
        std::int64_t FirstLine;
    };
    const TKind kinds[] = {{TLineBreakStyle::MsDos, counts.CrLf, counts.FirstCrLfLine},
                           {TLineBreakStyle::Unix, counts.Lf, counts.FirstLfLine},
                           {TLineBreakStyle::Macintosh, counts.Cr, counts.FirstCrLine}};
    const TKind* best = nullptr;
    for (const TKind& kind : kinds) {
        // A kind with no breaks is never chosen, so a text without breaks leaves best null and
        // yields none.
        if (kind.Count > 0 && (best == nullptr || kind.Count > best->Count ||
                               (kind.Count == best->Count && kind.FirstLine < best->FirstLine))) {
            best = &kind;
        }
    }
    return best != nullptr ? std::optional(best->Style) : std::nullopt;
}

bool LastLineLacksLineBreak(const TLineBreakCounts& counts) noexcept {
    // For counts made by the counter, every break ends one line, so Lines exceeds the break total
    // by one exactly when bytes follow the last break; an empty text has 0 of both and gives
    // false.
    return counts.Lines > counts.CrLf + counts.Lf + counts.Cr;
}

bool ConversionWouldChange(const TLineBreakCounts& counts, TLineBreakStyle style,
                           const TConversionEnds& ends) noexcept {
    // The style, fold and Ctrl+Z test comes first; the ends are weighed only when it finds no
    // change.
    if (ConversionWouldChange(counts, style)) {
        return true;
    }
    const bool lacks = LastLineLacksLineBreak(counts);
    const bool breaks = counts.CrLf + counts.Lf + counts.Cr > 0;
    switch (ends.FinalLineBreak) {
        case TFinalLineBreak::Keep:
            break;
        // Add changes only a text whose last line lacks a break; an empty text lacks none and is
        // left alone.
        case TFinalLineBreak::Add:
            if (lacks) {
                return true;
            }
            break;
        // Remove changes only a text that ends with a break, that is, one that has a break and no
        // bytes after the last one.
        case TFinalLineBreak::Remove:
            if (!lacks && breaks) {
                return true;
            }
            break;
    }
    // A mark is written only where none starts the text and one is allowed, and dropped only where
    // the text starts with one.
    switch (ends.Mark) {
        case TByteOrderMark::Keep:
            return false;
        case TByteOrderMark::Add:
            return !counts.StartsWithUtf8Mark && ends.MarkAllowed;
        case TByteOrderMark::Remove:
            return counts.StartsWithUtf8Mark;
    }
    // Reached only by a mark value outside the three listed.
    return false;
}

// The width is clamped into NoFold..LargestFoldWidth, and columns are measured only for UTF-8,
// being ignored for other sets. The buffer is asked for a block of at least one byte plus
// LookBehind and LookAhead bytes, which leaves room for the bytes CountNew keeps.
TLineBreakCounter::TLineBreakCounter(std::optional<TCharacterSet> characters, std::size_t blockSize,
                                     bool columns, TKernel kernel, int width)
    : FCharacters(characters),
      FWidth(std::clamp(width, NoFold, LargestFoldWidth)),
      FFindLineBreak(FindLineBreakOf(kernel)),
      FColumns(columns && characters == TCharacterSet::Utf8),
      FBuffer(LookBehind + LookAhead + std::max<std::size_t>(blockSize, 1), ScanSlack) {}

// Input of any size is taken in pieces that fit behind the kept bytes; each piece is counted
// before the next one is copied, since CountNew moves the kept bytes back to the buffer's start.
void TLineBreakCounter::Count(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t piece = std::min(size, RoomSize());
        std::memcpy(Room(), data, piece);
        CountNew(piece, false);
        data += piece;
        size -= piece;
    }
}

TLineBreakCounts TLineBreakCounter::Finish() {
    // Counts the bytes held back for look-ahead, now with nothing behind them; only after that can
    // the last line be ended.
    CountNew(0, true);
    if (FLineHasBytes) {
        EndLine();  // the last line, without a break
    }
    return FCounts;
}

void TLineBreakCounter::CountNew(std::size_t size, bool atEnd) {
    std::uint8_t* const data = FBuffer.Data();
    // The first FCounted bytes were counted in the last call and stay only to be looked back at,
    // so counting starts after them.
    const std::uint8_t* const begin = data + FCounted;
    const std::uint8_t* const end = data + FKept + size;
    // Without the end in sight, the last few bytes wait for the bytes behind them.
    const std::uint8_t* const limit =
        atEnd ? end : end - std::min<std::size_t>(LookAhead, static_cast<std::size_t>(end - begin));
    // A byte-order mark that begins the text is no part of the first line for a UTF-8 fold by
    // bytes (by columns it takes none anyway).
    if (FOffset == 0 && limit > begin && BeginsWithUtf8Mark(begin, end)) {
        FCounts.StartsWithUtf8Mark = true;
        // FUncounted is taken off the first line's length in EndLine, so only a byte fold of UTF-8
        // leaves out the mark's 3 bytes.
        if (FCharacters == TCharacterSet::Utf8 && !FColumns) {
            FUncounted = 3;
        }
    }
    CountRange(begin, limit, end, atEnd);
    // FOffset stays the file position of begin while CountRange runs, which is how the Ctrl+Z
    // offset is found.
    FOffset += limit - begin;
    // For example, with 3 kept bytes and 100 new ones, 97 are counted, and bytes 97 to 102 move to
    // the start, with FKept 6 and FCounted 3.
    const std::size_t behind =
        std::min<std::size_t>(LookBehind, static_cast<std::size_t>(limit - data));
    FKept = behind + static_cast<std::size_t>(end - limit);
    FCounted = behind;
    std::memmove(data, limit - behind, FKept);
}

void TLineBreakCounter::EndLine() noexcept {
    // FLine counts bytes or columns; the mark's bytes are taken off only here, so they still fill
    // FLineHead and move the byte fold positions.
    const std::int64_t length = FLine - FUncounted;
    ++FCounts.Lines;
    FCounts.Longest = std::max(FCounts.Longest, length);
    // A line exactly as long as the width is not over it: with width 80, a line of 81 counts and a
    // line of 80 does not.
    if (FWidth != NoFold && length > FWidth) {
        ++FCounts.OverWidth;
        // A line is folded where a second character that takes room follows the first.
        bool alone = false;
        // By columns, alone means at most one character took a column. By bytes, only a character
        // set can judge it, and only a line of up to 4 bytes is tested: its head, past the mark,
        // must be one character of exactly the line's length. Without a character set, every
        // over-wide line counts as folded.
        if (FColumns) {
            alone = FTakingColumns < 2;
        } else if (FCharacters && length <= 4) {
            const std::size_t skip = static_cast<std::size_t>(FUncounted);
            alone = CharacterLength(*FCharacters, FLineHead + skip, FLineHeadSize - skip, true) ==
                    static_cast<std::size_t>(length);
        }
        FCounts.Folded += alone ? 0 : 1;
        // Places list folded lines only, numbered by Lines, which already counts this line.
        if (!alone && FCounts.Places.OverWidth.size() < FPlacesMost) {
            FCounts.Places.OverWidth.emplace_back(FCounts.Lines, length);
        }
    }
    // The limit is checked apart from the width and from folding; a limit of 0 turns it off.
    if (FLimit > 0 && length > FLimit) {
        ++FCounts.Places.OverLimitCount;
        if (FCounts.Places.OverLimit.size() < FPlacesMost) {
            FCounts.Places.OverLimit.emplace_back(FCounts.Lines, length);
        }
    }
    // Resets all per-line state, including the Shift-JIS lead parity and the mark's uncounted
    // bytes, which belong only to the first line.
    FLineHeadSize = 0;
    FTakingColumns = 0;
    FLine = 0;
    FLineBytes = 0;
    FLineHasBytes = false;
    FUncounted = 0;
    FLeadRunOdd = false;
}

// The columns of a stretch of UTF-8 without line breaks. A character that goes on past the
// stretch is measured whole, with the bytes behind it at hand; they are skipped next time.
std::int64_t TLineBreakCounter::ColumnsOf(const std::uint8_t* begin, const std::uint8_t* stretchEnd,
                                          const std::uint8_t* end, bool atEnd) noexcept {
    // FTakingColumns stops at 2, which is enough for EndLine to tell that a line has a second
    // character taking room.
    std::int64_t columns = 0;
    // The rest of a character measured with the last stretch.
    const std::uint8_t* next =
        begin + std::min<std::size_t>(FSkipBytes, static_cast<std::size_t>(stretchEnd - begin));
    FSkipBytes -= static_cast<std::size_t>(next - begin);
    while (next < stretchEnd) {
        if (*next < 0x80) {
            ++columns;
            FTakingColumns += FTakingColumns < 2 ? 1 : 0;
            ++next;
            continue;
        }
        // Measured against end rather than stretchEnd, so a character that crosses the stretch's
        // end is read from the held-back bytes.
        const std::size_t length =
            CharacterLength(TCharacterSet::Utf8, next, static_cast<std::size_t>(end - next), atEnd);
        const std::size_t whole = length == 0 ? 1 : length;  // cut short by the end: alone
        // A multi-byte character takes whatever Utf8CharacterColumns gives, which may be 0; a byte
        // that is no whole character counts as one column.
        const int taken = whole > 1 ? Utf8CharacterColumns(next, whole) : 1;
        columns += taken;
        FTakingColumns += taken > 0 && FTakingColumns < 2 ? 1 : 0;
        next += whole;
    }
    // For example, a stretch that ends one byte into a three-byte character leaves next two bytes
    // past stretchEnd, so the next stretch skips 2 bytes.
    FSkipBytes += static_cast<std::size_t>(next - stretchEnd);
    return columns;
}

void TLineBreakCounter::CountRange(const std::uint8_t* begin, const std::uint8_t* limit,
                                   const std::uint8_t* end, bool atEnd) {
    const std::uint8_t* next = begin;
    while (next < limit) {
        // A CR ends its line at once and is counted alone; an LF right after it turns that count
        // into a CR LF instead of ending another line.
        if (*next == CR) {
            EndLine();
            ++FCounts.Cr;  // alone, unless an LF follows
            if (FCounts.FirstCrLine == 0) {
                FCounts.FirstCrLine = FCounts.Lines;  // until an LF makes it CR LF
            }
            if (FCounts.Places.Cr.size() < FPlacesMost) {
                FCounts.Places.Cr.push_back(FCounts.Lines);
            }
            FAfterCarriageReturn = true;
            ++next;
            continue;
        }
        if (*next == LF) {
            // The flag survives between calls, so a CR LF split across two blocks still pairs.
            if (std::exchange(FAfterCarriageReturn, false)) {
                --FCounts.Cr;
                ++FCounts.CrLf;
                if (FCounts.FirstCrLine == FCounts.Lines) {
                    FCounts.FirstCrLine = 0;  // that CR was no lone one
                }
                if (FCounts.FirstCrLfLine == 0) {
                    FCounts.FirstCrLfLine = FCounts.Lines;
                }
                if (FPlacesMost > 0) {
                    std::vector<std::int64_t>& lone = FCounts.Places.Cr;
                    if (!lone.empty() && lone.back() == FCounts.Lines) {
                        lone.pop_back();  // that CR was no lone one
                    }
                    if (FCounts.Places.CrLf.size() < FPlacesMost) {
                        FCounts.Places.CrLf.push_back(FCounts.Lines);
                    }
                }
            } else {
                EndLine();
                ++FCounts.Lf;
                if (FCounts.FirstLfLine == 0) {
                    FCounts.FirstLfLine = FCounts.Lines;
                }
                if (FCounts.Places.Lf.size() < FPlacesMost) {
                    FCounts.Places.Lf.push_back(FCounts.Lines);
                }
            }
            ++next;
            continue;
        }
        // Any other byte breaks a CR LF pair; the stretch runs up to the next line break or to
        // limit.
        FAfterCarriageReturn = false;
        const std::uint8_t* const stretchEnd = FFindLineBreak(next, limit);
        const auto length = static_cast<std::size_t>(stretchEnd - next);
        if (!FCounts.EndMarkAt) {
            if (const void* mark = std::memchr(next, EndMark, length)) {
                // The current line is not counted yet, hence Lines + 1 for a 1-based line; the
                // mark's file offset is FOffset, the position of begin, plus its distance from
                // begin.
                FCounts.EndMarkLine = FCounts.Lines + 1;
                FCounts.EndMarkAt = FOffset + (static_cast<const std::uint8_t*>(mark) - begin);
            }
        }
        if (FCharacters) {
            // Splits are found before FLine and FLineBytes grow by this stretch, since the fold
            // positions are measured from the line's length so far.
            CountSplits(next, stretchEnd, end, atEnd);
        }
        // The head keeps the line's first 7 bytes for EndLine's one-character test.
        if (FCharacters && !FColumns && FLineHeadSize < sizeof FLineHead) {
            const std::size_t more = std::min(length, sizeof FLineHead - FLineHeadSize);
            std::memcpy(FLineHead + FLineHeadSize, next, more);
            FLineHeadSize += more;
        }
        FLine +=
            FColumns ? ColumnsOf(next, stretchEnd, end, atEnd) : static_cast<std::int64_t>(length);
        FLineHasBytes = FLineHasBytes || length > 0;
        next = stretchEnd;
    }
}

void TLineBreakCounter::CountSplits(const std::uint8_t* begin, const std::uint8_t* stretchEnd,
                                    const std::uint8_t* end, bool atEnd) {
    // A byte fold falls before the line's byte 81, 161, ... (at width 80): the first of them at
    // or after the line's length so far, in bytes. Without a fold nothing is split.
    const std::int64_t bytes = FColumns ? FLineBytes : FLine;
    if (FWidth != NoFold) {
        // The first multiple of the width at or after the bytes so far, and at least one width.
        // With width 80: 0 bytes give 80 and a fold at begin + 80; 100 give 160, at begin + 60; 80
        // give 80, at begin itself.
        const std::int64_t firstFold =
            std::max<std::int64_t>(1, (bytes + FWidth - 1) / FWidth) * FWidth;
        // A character across a fold begins at most three bytes before it, on its line.
        std::int64_t inLine = firstFold;
        for (const std::uint8_t* fold = begin + (firstFold - bytes); fold < stretchEnd;
             fold += FWidth, inLine += FWidth) {
            // Fewer bytes are looked back at near the line's start, so the look never leaves the
            // line; the LookBehind bytes kept in the buffer hold those three across blocks.
            const auto behind = static_cast<std::size_t>(std::min<std::int64_t>(3, inLine));
            FCounts.Split += SplitsBefore(fold, behind, begin, end, atEnd) ? 1 : 0;
        }
    }
    FLineBytes = bytes + (stretchEnd - begin);
    // The lead parity is advanced only after this stretch's folds are tested, since those tests
    // read the parity carried in from the line's earlier stretches.
    if (FCharacters == TCharacterSet::ShiftJis) {
        NoteLeadBytes(begin, static_cast<std::size_t>(stretchEnd - begin));
    }
}

bool TLineBreakCounter::SplitsBefore(const std::uint8_t* fold, std::size_t behind,
                                     const std::uint8_t* stretchBegin, const std::uint8_t* end,
                                     bool atEnd) const noexcept {
    if (FCharacters == TCharacterSet::ShiftJis) {
        // Shift-JIS is judged from the stretch's start with the parity carried in, while UTF-8 is
        // judged from the bytes around the fold.
        return ShiftJisPairAcross(stretchBegin, fold, FLeadRunOdd);
    }
    // A fold stands a whole line from the line's start, so the bytes behind it that are on its
    // line (three at most) are kept at hand.
    return Utf8CharacterAcross(fold, behind, static_cast<std::size_t>(end - fold), atEnd) !=
           nullptr;
}

void TLineBreakCounter::NoteLeadBytes(const std::uint8_t* bytes, std::size_t length) noexcept {
    // Carries the lead-run parity across the stretches of one line; EndLine resets it for each new
    // line.
    FLeadRunOdd = ShiftJisLeadRunOdd(bytes, bytes + length, FLeadRunOdd);
}

}  // namespace kalvento
