#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "core/kernels/Kernels.h"
#include "core/kernels/LineBreakSearch.h"
#include "core/text/CharacterColumns.h"
#include "core/text/CharacterRules.h"
#include "core/text/FoldWidth.h"
#include "core/text/LineBreakStyle.h"

namespace kalvento {

// Turns every CR LF, lone CR and lone LF into the chosen line break and folds every line before
// its 81st byte. It never waits for the next byte to decide. ConvertRun applies the rule to a run
// of bytes at once, stretch by stretch, as if byte by byte (the tests hold it to the rule).
//
// Given a character set, the converter keeps characters whole instead (kalvento-cli's
// --whole-characters): a character that would end past byte 80 begins the next line, and a byte
// that belongs to no valid character counts alone. Only the last bytes of a line need a look at
// characters; a character begun at the end of a run waits for the next run, or for Finish. By
// columns (--columns), a UTF-8 line holds 80 terminal columns rather than 80 bytes: a wide
// character takes two, a combining mark none. A UTF-8 byte-order mark that begins the input is
// copied and counts in no line: a fold by characters never moves it.
class TLineBreakConverter {
public:
    static constexpr int FoldWidth = kalvento::FoldWidth;

    explicit TLineBreakConverter(TLineBreakStyle style,
                                 std::optional<TCharacterSet> wholeCharacters = {},
                                 bool columns = false, TKernel kernel = ChosenKernel()) noexcept;

    // Converts the bytes from next up to end and appends what they become to the sink: its
    // StretchRoom() is where up to LongestStretch + ScanSlack bytes may be written, of which
    // CommitStretch(size) keeps the first size; its AppendLineBreak(bytes, size) takes one line
    // break of one or two bytes. Every input byte whose result is not empty spends one of the
    // budget; the run stops after the byte that spends the last of it. Returns where it stopped:
    // end, or the byte after the one that emptied the budget. The ScanSlack bytes behind end
    // must be readable (a reader's buffer has them); they are never converted.
    template <class TSink>
    const std::uint8_t* ConvertRun(const std::uint8_t* next, const std::uint8_t* end,
                                   std::int64_t& budget, TSink& sink) {
        // The loops are compiled once per kernel; which one runs is decided once per run.
#if defined(KALVENTO_X86_KERNELS)
        if (FKernel == TKernel::Avx2) {
            return ConvertRunWith<TAvx2Search>(next, end, budget, sink);
        }
        if (FKernel == TKernel::Sse2) {
            return ConvertRunWith<TSse2Search>(next, end, budget, sink);
        }
#endif
        return ConvertRunWith<TScalarSearch>(next, end, budget, sink);
    }

    // The end of the input: a character begun at the end of the last run, which no byte will
    // complete now, is written byte by byte, each counting alone.
    template <class TSink>
    void Finish(TSink& sink) {
        while (FHeldCount > 0) {
            const std::size_t length = CharacterLengthHere(FHeld, FHeldCount, true);
            AppendCharacter(FHeld, length, sink);
            DropHeld(length);
        }
    }

    TKernel Kernel() const noexcept {
        return FKernel;
    }

    // By columns, the bytes that belonged to no UTF-8 character, each counted alone: measuring
    // the columns looks at every character, so the count costs nothing more there.
    std::int64_t InvalidBytes() const noexcept {
        return FInvalidBytes;
    }
    bool CountsInvalidBytes() const noexcept {
        return FFold == TFold::Utf8Columns;
    }

private:
    template <class TSearch, class TSink>
    const std::uint8_t* ConvertRunWith(const std::uint8_t* next, const std::uint8_t* end,
                                       std::int64_t& budget, TSink& sink) {
        if (FFold == TFold::Bytes) {
            return ConvertStretches<TFold::Bytes, TSearch>(next, end, budget,
                                                           sink);  // the window's way
        }
        // A beginning of the mark held from the last run is completed with the held bytes.
        if (FHeldCount > 0) [[unlikely]] {
            next = CompleteHeldCharacter(next, end, budget, sink);
        }
        if (FMarkPending) [[unlikely]] {
            next = ConvertLeadingMark(next, end, budget, sink);
        }
        if (FFold == TFold::Utf8) {
            return ConvertStretches<TFold::Utf8, TSearch>(next, end, budget, sink);
        }
        if (FFold == TFold::Utf8Columns) {
            return ConvertColumns<TSearch>(next, end, budget, sink);
        }
        return ConvertStretches<TFold::ShiftJis, TSearch>(next, end, budget, sink);
    }

    // What a fold keeps whole: bytes, as the window folds, or the characters of a set, counted in
    // bytes or (UTF-8) in columns.
    enum class TFold : std::uint8_t { Bytes, Utf8, ShiftJis, Utf8Columns };

    // The stretches of a run; folding whole characters adds a look at the end of each full line.
    // The fold is a template argument, so that each way has a loop of its own with no test of it.
    template <TFold Fold, class TSearch, class TSink>
    const std::uint8_t* ConvertStretches(const std::uint8_t* next, const std::uint8_t* end,
                                         std::int64_t& budget, TSink& sink) {
        constexpr bool Whole = Fold != TFold::Bytes;
        while (next != end && budget > 0) {
            const std::uint8_t byte = *next;
            if (byte == LF || byte == CR) {
                ++next;
                TakeLineBreak(byte, budget, sink);
                continue;
            }
            if (FColumn >= FoldWidth) {
                sink.AppendLineBreak(FBreakBytes, FBreakSize);  // the fold before this byte
                FColumn = 0;
                FLeadRunOdd = false;
            }
            // Ordinary bytes up to the next line break, the fold or the end of the budget: found
            // and copied in one pass.
            const auto room = static_cast<std::size_t>(FoldWidth - FColumn);
            const auto most = static_cast<std::size_t>(
                std::min<std::int64_t>({end - next, static_cast<std::int64_t>(room), budget}));
            // Whether the rest of the line and the longest character behind it are at hand.
            const auto lineEndAtHand = [&] {
                return most == room && static_cast<std::size_t>(end - next) >= room + 3;
            };
            if (Whole && FColumn >= WholeCharacterZone && !lineEndAtHand()) {
                // The end of the line is not at hand: character by character.
                next = ConvertCharacterAtLineEnd(next, end, budget, sink);
                continue;
            }
            const std::size_t length = TSearch::CopyUpToLineBreak(next, sink.StretchRoom(), most);
            std::size_t kept = length;
            bool foldsEarly = false;
            if (Whole && length == most) [[unlikely]] {
                // No line break ended the stretch: it filled the line, or the run or the budget
                // ran out.
                if (length == room && lineEndAtHand()) {
                    kept = BytesThatFit<Fold>(next, room);  // the line ends before a character that
                    foldsEarly = kept < room;               // would end past byte 80
                } else if (FColumn + static_cast<int>(length) > WholeCharacterZone) {
                    kept =
                        static_cast<std::size_t>(WholeCharacterZone - FColumn);  // the rest waits
                }
            }
            sink.CommitStretch(kept);
            if constexpr (Fold == TFold::ShiftJis) {
                NoteLeadBytes(next, kept);
            }
            FColumn += static_cast<int>(kept);
            budget -= static_cast<std::int64_t>(kept);
            FAfterCarriageReturn = false;
            next += kept;
            if (foldsEarly) {
                sink.AppendLineBreak(FBreakBytes, FBreakSize);  // the fold before a character
                FColumn = 0;
                FLeadRunOdd = false;
            }
        }
        return next;
    }

    // A CR or LF of the input: the style's line break, and a new line; the LF of a CR LF writes
    // nothing and spends nothing.
    template <class TSink>
    void TakeLineBreak(std::uint8_t byte, std::int64_t& budget, TSink& sink) {
        if (byte == LF && std::exchange(FAfterCarriageReturn, false)) {
            return;
        }
        FAfterCarriageReturn = byte == CR;
        FColumn = 0;
        FLeadRunOdd = false;
        sink.AppendLineBreak(FBreakBytes, FBreakSize);
        --budget;
    }

    // Near the end of a run, from this column on, whole characters are looked at one by one: a
    // character that begins later can end past byte 80 (a UTF-8 character is four bytes at most).
    static constexpr int WholeCharacterZone = FoldWidth - 3;

    // The length of the character that begins here, as CharacterLength tells it; a Shift-JIS
    // byte that ends a character begun before it counts as that character's end.
    std::size_t CharacterLengthHere(const std::uint8_t* bytes, std::size_t available,
                                    bool atEnd) const noexcept {
        if (FFold == TFold::ShiftJis && FLeadRunOdd && IsShiftJisTrail(bytes[0])) {
            return 1;
        }
        return CharacterLength(
            FFold == TFold::ShiftJis ? TCharacterSet::ShiftJis : TCharacterSet::Utf8, bytes,
            available, atEnd);
    }

    // How much of a line the character takes: its bytes, or in columns what the terminal gives
    // it; the byte-order mark that begins the input, nothing.
    int Width(const std::uint8_t* bytes, std::size_t length) noexcept {
        if (FMarkPending) [[unlikely]] {
            FMarkPending = false;
            if (length == 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
                return 0;
            }
        }
        if (FFold == TFold::Utf8Columns && length > 1) {
            return Utf8CharacterColumns(bytes, length);
        }
        return static_cast<int>(length);
    }

    // The start of the input, in UTF-8: a byte-order mark goes out first and counts in no line.
    // Its bytes, where the run holds only a beginning of them, wait for the next run.
    template <class TSink>
    const std::uint8_t* ConvertLeadingMark(const std::uint8_t* next, const std::uint8_t* end,
                                           std::int64_t& budget, TSink& sink) {
        static constexpr std::uint8_t Mark[] = {0xEF, 0xBB, 0xBF};
        const auto available = static_cast<std::size_t>(end - next);
        if (available == 0 || budget <= 0) {
            return next;
        }
        if (available < sizeof Mark && std::memcmp(next, Mark, available) == 0) {
            std::memcpy(FHeld, next, available);  // a beginning of it: the character waits
            FHeldCount = available;
            return end;
        }
        if (available >= sizeof Mark && std::memcmp(next, Mark, sizeof Mark) == 0) {
            AppendCharacter(next, sizeof Mark, sink);
            Spend(budget, sizeof Mark);
            return next + sizeof Mark;
        }
        FMarkPending = false;
        return next;
    }

    // A line of terminal columns, stretch by stretch: the characters up to the next line break,
    // the fold or the end of the budget are measured first and then copied at once. A character
    // begun at the end of the run waits for the next run. Measuring looks at every character,
    // so it counts the bytes of none as it goes.
    template <class TSearch, class TSink>
    const std::uint8_t* ConvertColumns(const std::uint8_t* next, const std::uint8_t* end,
                                       std::int64_t& budget, TSink& sink) {
        while (next != end && budget > 0) {
            const std::uint8_t byte = *next;
            if (byte == LF || byte == CR) {
                ++next;
                TakeLineBreak(byte, budget, sink);
                continue;
            }
            const TColumnStretch stretch = MeasureColumns<TSearch>(next, end, budget);
            for (const std::uint8_t* copied = next; copied != stretch.End;) {
                const auto piece = static_cast<std::size_t>(
                    std::min<std::ptrdiff_t>(stretch.End - copied, LongestStretch));
                std::memcpy(sink.StretchRoom(), copied, piece);
                sink.CommitStretch(piece);
                copied += piece;
            }
            if (stretch.End != next) {
                FAfterCarriageReturn = false;
            }
            Spend(budget, static_cast<std::size_t>(stretch.End - next));
            FColumn = stretch.Column;
            next = stretch.End;
            if (stretch.Stop == TColumnStop::Fold) {
                sink.AppendLineBreak(FBreakBytes, FBreakSize);  // the next character begins a line
                FColumn = 0;
            } else if (stretch.Stop == TColumnStop::CharacterBegun) {
                FHeldCount = static_cast<std::size_t>(end - next);  // the rest comes next run
                std::memcpy(FHeld, next, FHeldCount);
                return end;
            }
        }
        return next;
    }

    // Why a stretch of columns ends: at a line break, the end of the run or of the budget (the
    // caller knows which), before a character that does not fit, or at a character whose rest
    // is still to come.
    enum class TColumnStop : std::uint8_t { Break, Fold, CharacterBegun };
    struct TColumnStretch {
        const std::uint8_t* End;
        int Column;
        TColumnStop Stop;
    };

    // The characters from next on that the line takes: ASCII runs found sixteen bytes at a time,
    // every other character decoded for its columns; a byte of no character takes one.
    template <class TSearch>
    TColumnStretch MeasureColumns(const std::uint8_t* next, const std::uint8_t* end,
                                  std::int64_t budget) noexcept {
        int column = FColumn;
        const std::uint8_t* const start = next;
        while (next != end && next - start < budget) {
            const std::uint8_t byte = *next;
            if (byte == LF || byte == CR) {
                return {next, column, TColumnStop::Break};
            }
            if (byte < 0x80) {
                if (column >= FoldWidth) {
                    return {next, column, TColumnStop::Fold};
                }
                const std::size_t most = static_cast<std::size_t>(std::min<std::int64_t>(
                    {end - next, FoldWidth - column, budget - (next - start)}));
                const std::size_t run = TSearch::AsciiRunLength(next, most);
                column += static_cast<int>(run);
                next += run;
                continue;
            }
            // Most characters of a Japanese text: three bytes, checked and decoded at once.
            if (byte >= 0xE1 && byte <= 0xEF && byte != 0xED && end - next >= 3 &&
                character_rules::IsUtf8Continuation(next[1]) &&
                character_rules::IsUtf8Continuation(next[2]) && !FMarkPending) {
                const int width = CodePointColumns((byte & 0x0Fu) << 12 | (next[1] & 0x3Fu) << 6 |
                                                   (next[2] & 0x3Fu));
                if (column + width > FoldWidth) {
                    return {next, column, TColumnStop::Fold};
                }
                column += width;
                next += 3;
                continue;
            }
            const std::size_t length = CharacterLengthHere(next, end - next, false);
            if (length == 0) {
                return {next, column, TColumnStop::CharacterBegun};
            }
            const int width = Width(next, length);
            if (column + width > FoldWidth) {
                return {next, column, TColumnStop::Fold};
            }
            FInvalidBytes += length == 1 ? 1 : 0;
            column += width;
            next += length;
        }
        return {next, column, TColumnStop::Break};
    }

    // How many of the next bytes stay on a line that has room for `room` of them: all, unless a
    // character that begins among the last three of them would end past the line's end; only
    // such a character can. The three bytes behind them are at hand. A line break among them
    // ends the line before any of this matters.
    template <TFold Fold>
    std::size_t BytesThatFit(const std::uint8_t* bytes, std::size_t room) const noexcept {
        if constexpr (Fold == TFold::Utf8) {
            if (room >= 3 && std::endian::native == std::endian::little) {
                std::uint32_t last;  // the line's last three bytes, and one more
                std::memcpy(&last, bytes + room - 3, sizeof last);
                if ((last & 0x00808080u) == 0) {
                    return room;  // ASCII: nothing can cross the line's end
                }
            }
            const std::uint8_t* const across = Utf8CharacterAcross(bytes + room, room, 3, false);
            return across != nullptr ? static_cast<std::size_t>(across - bytes) : room;
        }
        return ShiftJisPairAcross(bytes, bytes + room, FLeadRunOdd) ? room - 1 : room;
    }

    // One character at the end of a line, where the rest of it is not at hand: on this line if
    // it fits, else on the next, and a character begun at the end of the run waits for the next.
    template <class TSink>
    const std::uint8_t* ConvertCharacterAtLineEnd(const std::uint8_t* next, const std::uint8_t* end,
                                                  std::int64_t& budget, TSink& sink) {
        const auto available = static_cast<std::size_t>(end - next);
        const std::size_t length = CharacterLengthHere(next, available, false);
        if (length == 0) {
            std::memcpy(FHeld, next, available);  // the rest comes with the next run
            FHeldCount = available;
            return end;
        }
        AppendCharacter(next, length, sink);
        Spend(budget, length);
        return next + length;
    }

    // A character held from the last run, with the bytes of this run that it needs.
    template <class TSink>
    const std::uint8_t* CompleteHeldCharacter(const std::uint8_t* next, const std::uint8_t* end,
                                              std::int64_t& budget, TSink& sink) {
        while (FHeldCount > 0) {
            std::uint8_t window[4];
            std::memcpy(window, FHeld, FHeldCount);
            const std::size_t fromRun = std::min<std::size_t>(sizeof window - FHeldCount,
                                                              static_cast<std::size_t>(end - next));
            std::memcpy(window + FHeldCount, next, fromRun);
            const std::size_t length = CharacterLengthHere(window, FHeldCount + fromRun, false);
            if (length == 0) {  // still not all of it: this run was shorter than the character
                std::memcpy(FHeld + FHeldCount, next, fromRun);
                FHeldCount += fromRun;
                return end;
            }
            AppendCharacter(window, length, sink);
            Spend(budget, length);
            if (length >= FHeldCount) {
                next += length - FHeldCount;
                FHeldCount = 0;
            } else {
                DropHeld(length);
            }
        }
        return next;
    }

    template <class TSink>
    void AppendCharacter(const std::uint8_t* bytes, std::size_t length, TSink& sink) {
        const int width = Width(bytes, length);
        FInvalidBytes += FFold == TFold::Utf8Columns && length == 1 && bytes[0] >= 0x80 ? 1 : 0;
        if (FColumn + width > FoldWidth) {
            sink.AppendLineBreak(FBreakBytes, FBreakSize);  // the fold before this character
            FColumn = 0;
            FLeadRunOdd = false;
        }
        std::memcpy(sink.StretchRoom(), bytes, length);
        sink.CommitStretch(length);
        if (FFold == TFold::ShiftJis) {
            NoteLeadBytes(bytes, length);
        }
        FColumn += width;
        FAfterCarriageReturn = false;
    }

    void DropHeld(std::size_t count) noexcept {
        std::memmove(FHeld, FHeld + count, FHeldCount - count);
        FHeldCount -= count;
    }

    static void Spend(std::int64_t& budget, std::size_t bytes) noexcept {
        budget -= std::min(budget, static_cast<std::int64_t>(bytes));
    }

    // Keeps the parity of the unbroken run of Shift-JIS lead bytes that ends the line so far:
    // in such a run, counted from its start, every second byte ends a character, so the parity
    // tells whether the next byte begins a character or ends one.
    void NoteLeadBytes(const std::uint8_t* bytes, std::size_t length) noexcept {
        FLeadRunOdd = ShiftJisLeadRunOdd(bytes, bytes + length, FLeadRunOdd);
    }

    std::uint8_t FBreakBytes[2] = {};
    std::size_t FBreakSize = 0;
    int FColumn = 0;  // ordinary bytes on the current output line
    bool FAfterCarriageReturn = false;
    TFold FFold = TFold::Bytes;
    TKernel FKernel = TKernel::Scalar;
    bool FMarkPending = false;  // the input has begun, in UTF-8, with no byte yet
    bool FLeadRunOdd = false;
    std::uint8_t FHeld[3] = {};  // a character begun at the end of a run
    std::size_t FHeldCount = 0;
    std::int64_t FInvalidBytes = 0;  // by columns: the bytes of no character met
};

}  // namespace kalvento
