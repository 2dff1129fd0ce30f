/*
 * Counts the line breaks of a file, standard input or handed-in bytes by kind, along with lines,
 * the longest, those over 80 bytes, the first EndMark and, for a character set, characters an
 * 80-byte fold would cut. All bytes pass through one buffer: CountNew holds back up to LookAhead
 * new bytes until more arrive and keeps up to LookBehind counted ones before them. Finish must
 * come last, as it counts the held-back bytes.
 */
#include "core/LineBreakCounts.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/FileErrors.h"
#include "core/LineBreakSearch.h"
#include "core/LockedOpen.h"

namespace kalvento {

bool ConversionWouldChange(const TLineBreakCounts& counts, TLineBreakStyle style) noexcept {
    // An EndMark or a line over 80 bytes changes the output whatever the style; otherwise only
    // breaks of another kind do, e.g. Unix with CrLf 0 and Cr 2 gives true.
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
    // Only a style outside the three cases gets here; it counts as a change.
    return true;
}

TLineBreakCounter::TLineBreakCounter(std::optional<TCharacterSet> characters, std::size_t blockSize)
    : FCharacters(characters),
      FBuffer(LookBehind + LookAhead + std::max<std::size_t>(blockSize, 1), ScanSlack) {}

void TLineBreakCounter::Count(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // Input larger than the room goes in several pieces, each counted before the next is
        // copied.
        const std::size_t piece = std::min(size, RoomSize());
        std::memcpy(Room(), data, piece);
        CountNew(piece, false);
        data += piece;
        size -= piece;
    }
}

void TLineBreakCounter::CountAll(int descriptor, bool waits) {
    for (;;) {
        // A FIFO that no writer has opened yet reads as empty; it has not ended.
        if (waits) {
            WaitUntilReady(descriptor, POLLIN, nullptr);
        }
        const long count = ReadSome(descriptor, Room(), RoomSize());
        if (count < 0) {
            throw InOutErrorFromSystem(errno);
        }
        // A zero-byte read ends the input; the held-back bytes wait for Finish.
        if (count == 0) {
            return;
        }
        CountNew(static_cast<std::size_t>(count), false);
    }
}

TLineBreakCounts TLineBreakCounter::Finish() {
    CountNew(0, true);
    // An input ending in a break adds no empty line, since the break left FLine at 0.
    if (FLine > 0) {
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
    // If LookAhead were 4, ten new bytes with none kept would count bytes 0 to 5 now and hold 6 to
    // 9; at the end, limit is end and all are counted.
    CountRange(begin, limit, end, atEnd);
    // FOffset is now the input offset of the first byte the next call counts, which CountRange
    // adds to distances from begin.
    FOffset += limit - begin;
    // Up to LookBehind counted bytes before limit stay readable in the next call, moved with the
    // uncounted tail to the buffer's front.
    const std::size_t behind =
        std::min<std::size_t>(LookBehind, static_cast<std::size_t>(limit - data));
    FKept = behind + static_cast<std::size_t>(end - limit);
    FCounted = behind;
    std::memmove(data, limit - behind, FKept);
}

void TLineBreakCounter::EndLine() noexcept {
    ++FCounts.Lines;
    FCounts.Longest = std::max(FCounts.Longest, FLine);
    FCounts.Over80 += FLine > 80 ? 1 : 0;
    FLine = 0;
    FLeadRunOdd = false;
}

void TLineBreakCounter::CountRange(const std::uint8_t* begin, const std::uint8_t* limit,
                                   const std::uint8_t* end, bool atEnd) {
    for (const std::uint8_t* next = begin; next < limit;) {
        if (*next == CR) {
            EndLine();
            ++FCounts.Cr;  // alone, unless an LF follows
            FAfterCarriageReturn = true;
            ++next;
            continue;
        }
        if (*next == LF) {
            if (std::exchange(FAfterCarriageReturn, false)) {
                // The CR counted as lone is undone when its LF comes, even in the next call, as
                // FAfterCarriageReturn outlives the buffer; the line ended at the CR already.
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
        // The stretch runs to the next CR or LF or to limit; the scan may read past limit, which
        // the buffer's ScanSlack covers.
        const std::uint8_t* const stretchEnd = FindLineBreak(next, limit);
        const auto length = static_cast<std::size_t>(stretchEnd - next);
        // Only the first EndMark is recorded, as FOffset plus its distance from begin.
        if (!FCounts.EndMarkAt) {
            if (const void* mark = std::memchr(next, EndMark, length)) {
                FCounts.EndMarkAt = FOffset + (static_cast<const std::uint8_t*>(mark) - begin);
            }
        }
        if (FCharacters) {
            CountSplits(next, stretchEnd, end, atEnd);
        }
        // The stretch joins the line only after CountSplits, which needs the length before it.
        FLine += static_cast<std::int64_t>(length);
        next = stretchEnd;
    }
}

void TLineBreakCounter::CountSplits(const std::uint8_t* begin, const std::uint8_t* stretchEnd,
                                    const std::uint8_t* end, bool atEnd) {
    // A byte fold falls before the line's byte 81, 161, ...: the first of them at or after the
    // line's length so far.
    constexpr std::int64_t Width = 80;
    // FLine 0 puts the first fold 80 bytes into the stretch; FLine 100 gives 160, 60 bytes in;
    // FLine 80 gives 80, at the stretch's very start.
    const std::int64_t firstFold = std::max<std::int64_t>(1, (FLine + Width - 1) / Width) * Width;
    for (const std::uint8_t* fold = begin + (firstFold - FLine); fold < stretchEnd; fold += Width) {
        FCounts.Split += SplitsBefore(fold, begin, end, atEnd) ? 1 : 0;
    }
    // The lead-byte parity moves past the stretch only after its folds are tested, so they see the
    // parity at the stretch's start.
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

TLineBreakCounts CountLineBreaks(std::string_view name, std::optional<TCharacterSet> characters) {
    const TOpenedFile opened = OpenLocked(name, O_RDONLY, TFileLock::Shared);
    TLineBreakCounter counter(characters);
    // Reads wait only where the file does not hold its data; the shared lock lets other readers
    // count at the same time.
    counter.CountAll(opened.File.Get(), !opened.Identity.HoldsItsData());
    return counter.Finish();
}

TLineBreakCounts CountStandardInputLineBreaks(std::optional<TCharacterSet> characters) {
    // A close-on-exec duplicate of standard input, so the descriptor held here is not descriptor 0
    // itself.
    const TFileDescriptor input(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    if (!input.IsOpen()) {
        throw InOutErrorFromSystem(errno);
    }
    struct stat info {};
    if (::fstat(input.Get(), &info) != 0) {
        throw InOutErrorFromSystem(errno);
    }
    TLineBreakCounter counter(characters);
    counter.CountAll(input.Get(), !TFileIdentity::Of(info).HoldsItsData());
    return counter.Finish();
}

}  // namespace kalvento
