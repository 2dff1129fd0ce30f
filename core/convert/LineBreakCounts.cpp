#include "core/convert/LineBreakCounts.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/kernels/LineBreakSearch.h"
#include "core/text/CharacterColumns.h"

namespace kalvento {

bool ConversionWouldChange(const TLineBreakCounts& counts, TLineBreakStyle style) noexcept {
    if (counts.EndMarkAt || counts.Over80 > 0) {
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
    return true;
}

TLineBreakCounter::TLineBreakCounter(std::optional<TCharacterSet> characters, std::size_t blockSize,
                                     bool columns, TKernel kernel)
    : FCharacters(characters),
      FFindLineBreak(FindLineBreakOf(kernel)),
      FColumns(columns && characters == TCharacterSet::Utf8),
      FBuffer(LookBehind + LookAhead + std::max<std::size_t>(blockSize, 1), ScanSlack) {}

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
    CountNew(0, true);
    if (FLineHasBytes) {
        EndLine();  // the last line, without a break
    }
    return FCounts;
}

void TLineBreakCounter::CountNew(std::size_t size, bool atEnd) {
    std::uint8_t* const data = FBuffer.Data();
    const std::uint8_t* const begin = data + FCounted;
    const std::uint8_t* const end = data + FKept + size;
    // Without the end in sight, the last few bytes wait for the bytes behind them.
    const std::uint8_t* const limit =
        atEnd ? end : end - std::min<std::size_t>(LookAhead, static_cast<std::size_t>(end - begin));
    // A byte-order mark that begins the text is no part of the first line for a UTF-8 fold by
    // bytes (by columns it takes none anyway).
    if (FOffset == 0 && FCharacters == TCharacterSet::Utf8 && !FColumns && limit > begin &&
        BeginsWithUtf8Mark(begin, end)) {
        FUncounted = 3;
    }
    CountRange(begin, limit, end, atEnd);
    FOffset += limit - begin;
    const std::size_t behind =
        std::min<std::size_t>(LookBehind, static_cast<std::size_t>(limit - data));
    FKept = behind + static_cast<std::size_t>(end - limit);
    FCounted = behind;
    std::memmove(data, limit - behind, FKept);
}

void TLineBreakCounter::EndLine() noexcept {
    const std::int64_t length = FLine - FUncounted;
    ++FCounts.Lines;
    FCounts.Longest = std::max(FCounts.Longest, length);
    FCounts.Over80 += length > FoldWidth ? 1 : 0;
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
    std::int64_t columns = 0;
    // The rest of a character measured with the last stretch.
    const std::uint8_t* next =
        begin + std::min<std::size_t>(FSkipBytes, static_cast<std::size_t>(stretchEnd - begin));
    FSkipBytes -= static_cast<std::size_t>(next - begin);
    while (next < stretchEnd) {
        if (*next < 0x80) {
            ++columns;
            ++next;
            continue;
        }
        const std::size_t length =
            CharacterLength(TCharacterSet::Utf8, next, static_cast<std::size_t>(end - next), atEnd);
        const std::size_t whole = length == 0 ? 1 : length;  // cut short by the end: alone
        columns += whole > 1 ? Utf8CharacterColumns(next, whole) : 1;
        next += whole;
    }
    FSkipBytes += static_cast<std::size_t>(next - stretchEnd);
    return columns;
}

void TLineBreakCounter::CountRange(const std::uint8_t* begin, const std::uint8_t* limit,
                                   const std::uint8_t* end, bool atEnd) {
    const std::uint8_t* next = begin;
    while (next < limit) {
        if (*next == CR) {
            EndLine();
            ++FCounts.Cr;  // alone, unless an LF follows
            FAfterCarriageReturn = true;
            ++next;
            continue;
        }
        if (*next == LF) {
            if (std::exchange(FAfterCarriageReturn, false)) {
                --FCounts.Cr;
                ++FCounts.CrLf;
            } else {
                EndLine();
                ++FCounts.Lf;
            }
            ++next;
            continue;
        }
        FAfterCarriageReturn = false;
        const std::uint8_t* const stretchEnd = FFindLineBreak(next, limit);
        const auto length = static_cast<std::size_t>(stretchEnd - next);
        if (!FCounts.EndMarkAt) {
            if (const void* mark = std::memchr(next, EndMark, length)) {
                FCounts.EndMarkAt = FOffset + (static_cast<const std::uint8_t*>(mark) - begin);
            }
        }
        if (FCharacters) {
            CountSplits(next, stretchEnd, end, atEnd);
        }
        FLine +=
            FColumns ? ColumnsOf(next, stretchEnd, end, atEnd) : static_cast<std::int64_t>(length);
        FLineHasBytes = FLineHasBytes || length > 0;
        next = stretchEnd;
    }
}

void TLineBreakCounter::CountSplits(const std::uint8_t* begin, const std::uint8_t* stretchEnd,
                                    const std::uint8_t* end, bool atEnd) {
    // A byte fold falls before the line's byte 81, 161, ...: the first of them at or after the
    // line's length so far, in bytes.
    const std::int64_t bytes = FColumns ? FLineBytes : FLine;
    const std::int64_t firstFold =
        std::max<std::int64_t>(1, (bytes + FoldWidth - 1) / FoldWidth) * FoldWidth;
    for (const std::uint8_t* fold = begin + (firstFold - bytes); fold < stretchEnd;
         fold += FoldWidth) {
        FCounts.Split += SplitsBefore(fold, begin, end, atEnd) ? 1 : 0;
    }
    FLineBytes = bytes + (stretchEnd - begin);
    if (FCharacters == TCharacterSet::ShiftJis) {
        NoteLeadBytes(begin, static_cast<std::size_t>(stretchEnd - begin));
    }
}

bool TLineBreakCounter::SplitsBefore(const std::uint8_t* fold, const std::uint8_t* stretchBegin,
                                     const std::uint8_t* end, bool atEnd) const noexcept {
    if (FCharacters == TCharacterSet::ShiftJis) {
        return ShiftJisPairAcross(stretchBegin, fold, FLeadRunOdd);
    }
    // A fold stands at byte 80 or later of its line, so the three bytes before it are on it and
    // kept at hand.
    return Utf8CharacterAcross(fold, 3, static_cast<std::size_t>(end - fold), atEnd) != nullptr;
}

void TLineBreakCounter::NoteLeadBytes(const std::uint8_t* bytes, std::size_t length) noexcept {
    FLeadRunOdd = ShiftJisLeadRunOdd(bytes, bytes + length, FLeadRunOdd);
}

}  // namespace kalvento
