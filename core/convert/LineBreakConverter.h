#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/convert/ColumnFold.h"
#include "core/kernels/Kernels.h"
#include "core/kernels/LineBreakBlocks.h"
#include "core/text/CharacterColumns.h"
#include "core/text/CharacterRules.h"
#include "core/text/FoldWidth.h"
#include "core/text/HeldCharacter.h"
#include "core/text/LineBreakStyle.h"
#include "core/text/TextBuffer.h"

namespace kalvento {

// Turns every CR LF, lone CR and lone LF into the chosen line break and folds every line before
// the byte that would make it longer than the fold width (80 unless told; 0 folds nothing). It
// never waits for the next byte to decide. ConvertRun applies the rule to a run of bytes at
// once, 64 bytes at a time, as if byte by byte (the tests hold it to the rule).
//
// Given a character set, the converter keeps characters whole instead (kalvento-cli's
// --whole-characters): a character that would end past the width begins the next line, and a
// byte that belongs to no valid character counts alone. Only the last bytes of a line need a look
// at characters; a character begun at the end of a run waits for the next run, or for Finish. By
// columns (--columns), a UTF-8 line holds that many terminal columns rather than bytes: a wide
// character takes two, a combining mark none. A UTF-8 byte-order mark that begins the input is
// copied and counts in no line: a fold by characters never moves it. A character wider than the
// whole line stands on a line of its own: no fold ever follows a line break directly.
class TLineBreakConverter {
public:
    explicit TLineBreakConverter(TLineBreakStyle style,
                                 std::optional<TCharacterSet> wholeCharacters = {},
                                 bool columns = false, int foldWidth = kalvento::FoldWidth,
                                 TKernel kernel = ChosenKernel()) noexcept;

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
        return RunWithBlocks(FKernel, [&](auto blocks) {
            return ConvertRunWith<typename decltype(blocks)::type>(next, end, budget, sink);
        });
    }

    // The end of the input: a character begun at the end of the last run, which no byte will
    // complete now, is written byte by byte, each counting alone.
    template <class TSink>
    void Finish(TSink& sink) {
        while (FHeld.Count > 0) {
            const std::size_t length = CharacterLengthHere(FHeld.Bytes, FHeld.Count, true);
            AppendCharacter(FHeld.Bytes, length, sink);
            FHeld.Drop(length);
        }
    }

    TKernel Kernel() const noexcept { return FKernel; }

    // The width the lines are folded at; 0: none are.
    int Width() const noexcept { return FFoldWidth; }

    // By columns, the bytes that belonged to no UTF-8 character, each counted alone: measuring
    // the columns looks at every character, so the count costs nothing more there.
    std::int64_t InvalidBytes() const noexcept { return FInvalidBytes; }
    bool CountsInvalidBytes() const noexcept { return FFold == TFold::Utf8Columns; }

private:
    // What a fold keeps whole: bytes, as the window folds, or the characters of a set, counted in
    // bytes or (UTF-8) in columns.
    enum class TFold : std::uint8_t { Bytes, Utf8, ShiftJis, Utf8Columns };

    template <class TBlocks, class TSink>
    const std::uint8_t* ConvertRunWith(const std::uint8_t* next, const std::uint8_t* end,
                                       std::int64_t& budget, TSink& sink) {
        if (FFold == TFold::Bytes) {
            return Blocks<TFold::Bytes, TBlocks>(next, end, budget, sink);  // the window's way
        }
        // A beginning of the mark held from the last run is completed with the held bytes.
        if (FHeld.Count > 0) [[unlikely]] {
            next = CompleteHeldCharacter(next, end, budget, sink);
        }
        if (FMarkPending) [[unlikely]] {
            next = ConvertLeadingMark(next, end, budget, sink);
        }
        if (FFold == TFold::Utf8) {
            return Blocks<TFold::Utf8, TBlocks>(next, end, budget, sink);
        }
        if (FFold == TFold::Utf8Columns) {
            return Blocks<TFold::Utf8Columns, TBlocks>(next, end, budget, sink);
        }
        return Blocks<TFold::ShiftJis, TBlocks>(next, end, budget, sink);
    }

    // The block loop of a kernel, with the kernel's functions inlined into it: the AVX2 one is
    // compiled for AVX2 and BMI, the others for the baseline.
    template <TFold Fold, class TBlocks, class TSink>
    const std::uint8_t* Blocks(const std::uint8_t* next, const std::uint8_t* end,
                               std::int64_t& budget, TSink& sink) {
#if defined(KALVENTO_X86_KERNELS)
        if constexpr (std::is_same_v<TBlocks, TAvx2Blocks>) {
            return BlocksAvx2<Fold>(next, end, budget, sink);
        } else
#endif
        {
            return BlocksBaseline<Fold, TBlocks>(next, end, budget, sink);
        }
    }

    template <TFold Fold, class TBlocks, class TSink>
    [[gnu::flatten]] const std::uint8_t* BlocksBaseline(const std::uint8_t* next,
                                                        const std::uint8_t* end,
                                                        std::int64_t& budget, TSink& sink) {
        if constexpr (Fold == TFold::Utf8Columns) {
            return ConvertColumns<TBlocks>(next, end, budget, sink);
        } else {
            return ConvertBlocks<Fold, TBlocks>(next, end, budget, sink);
        }
    }

#if defined(KALVENTO_X86_KERNELS)
    template <TFold Fold, class TSink>
    [[gnu::target("avx2,bmi,bmi2"), gnu::flatten]] const std::uint8_t* BlocksAvx2(
        const std::uint8_t* next, const std::uint8_t* end, std::int64_t& budget, TSink& sink) {
        if constexpr (Fold == TFold::Utf8Columns) {
            return ConvertColumns<TAvx2Blocks>(next, end, budget, sink);
        } else {
            return ConvertBlocks<Fold, TAvx2Blocks>(next, end, budget, sink);
        }
    }
#endif

    // The byte fold and the folds by whole characters, 64 bytes at a time. A block's events are
    // its CRs and LFs, from its masks, and the folds, which fall every FWidth ordinary bytes
    // after a line's start: arithmetic on the column, no search. The LF of a CR LF is no event,
    // only a byte skipped. The events are walked in order with tzcnt and blsr; each ends a
    // segment of ordinary bytes, copied with unconditional 64-byte stores into the sink's room
    // (the next segment overwrites what went past it), and the line break behind it. A block
    // without events is one copy. At a width of 64 or more a block holds at most one fold,
    // before its first line break, and only the loop over the events depends on the data.
    //
    // By whole characters, a fold whose byte continues a character begun before it moves before
    // that character. The look back needs the three bytes before the fold still unwritten, so a
    // block ends three bytes before a fold that would fall just behind it; a line whose end is
    // nearer than that at the start of a run (or of a block too short to look ahead) goes
    // character by character, as does a width under 4.
    template <TFold Fold, class TBlocks, class TSink>
    const std::uint8_t* ConvertBlocks(const std::uint8_t* next, const std::uint8_t* end,
                                      std::int64_t& budget, TSink& sink) {
        return FWidth >= 64 ? ConvertBlocks<Fold, TBlocks, true>(next, end, budget, sink)
                            : ConvertBlocks<Fold, TBlocks, false>(next, end, budget, sink);
    }

    template <TFold Fold, class TBlocks, bool OneFoldABlock, class TSink>
    const std::uint8_t* ConvertBlocks(const std::uint8_t* next, const std::uint8_t* end,
                                      std::int64_t& budget, TSink& sink) {
        constexpr bool Whole = Fold != TFold::Bytes;
        // The state in locals, which the stores into the sink's room cannot touch.
        const std::int64_t width = FWidth;
        const auto breakSize = static_cast<std::int64_t>(FBreakSize);
        std::uint16_t lineBreak;
        std::memcpy(&lineBreak, FBreakBytes, sizeof lineBreak);
        std::int64_t foldDue = width - FColumn;  // bytes before the next fold
        std::int64_t left = budget;
        std::int64_t silentTotal = 0;  // of the bytes taken since `left` was counted
        std::uint64_t afterCarriageReturn = FAfterCarriageReturn ? 1 : 0;
        bool lineLeadRunOdd = FLeadRunOdd;
        const auto keepState = [&] {
            FColumn = width - foldDue;
            FAfterCarriageReturn = afterCarriageReturn != 0;
            FLeadRunOdd = lineLeadRunOdd;
            budget = left;
        };
        // One block of `size` bytes (all 64 where Full); returns how many it took.
        const auto convertBlock = [&](auto full, std::int64_t size) {
            constexpr bool Full = decltype(full)::value;
            const TBreakMasks masks = TBlocks::Breaks(next);
            const std::uint64_t inBlock =
                Full ? ~std::uint64_t{0} : ~std::uint64_t{0} >> (64 - size);
            const std::uint64_t cr = masks.Cr & inBlock;
            const std::uint64_t lf = masks.Lf & inBlock;
            const std::uint64_t silent = lf & (cr << 1 | afterCarriageReturn);
            const std::uint64_t stops = cr | (lf & ~silent);
            std::uint8_t* const out = sink.StretchRoom();
            std::int64_t written = 0;
            auto begin = static_cast<std::int64_t>(silent & 1);  // the first byte not written yet
            std::int64_t silentCount = begin;
            std::int64_t foldAt = begin + foldDue;  // the next fold goes before this byte
            std::int64_t taken = size;
            bool leadRunOdd = lineLeadRunOdd;  // Shift-JIS: of the line before `begin`
            const auto writeSegment = [&](std::int64_t at) {
                TBlocks::Copy64(out + written, next + begin);
                written += at - begin;
                std::memcpy(out + written, &lineBreak, sizeof lineBreak);
                written += breakSize;
            };
            if constexpr (OneFoldABlock) {
                // The fold, if the block has one, comes before its first line break; after it
                // and after every line break the next fold is a whole line away, past the block.
                const auto firstStop = static_cast<std::int64_t>(std::countr_zero(stops));
                bool folds = foldAt < (Full ? firstStop : std::min(firstStop, size));
                std::uint64_t breaks = stops;
                if constexpr (Whole) {
                    // Most folds fall between characters: a look at the bytes at the fold, with
                    // no branch on whether there is one, leaves the rest to the careful look.
                    // The fold is three bytes into the block at least, where there is one.
                    const std::uint8_t* const foldByte = next + std::min<std::int64_t>(foldAt, 63);
                    if (folds & MayStandAcross<Fold>(foldByte)) {
                        const TFoldPlace place =
                            WholeCharacterFold<Fold>(next, begin, foldAt, end, leadRunOdd);
                        folds = !place.CutOff;
                        if (place.CutOff) {
                            taken = place.At;  // the rest goes one by one
                            breaks = 0;
                        } else {
                            foldAt = place.At;
                        }
                    }
                }
                // Written whether the fold is there or not, kept only where it is.
                const auto fold = static_cast<std::int64_t>(folds);
                TBlocks::Copy64(out, next + begin);
                written = (foldAt - begin) & -fold;
                std::memcpy(out + written, &lineBreak, sizeof lineBreak);
                written += breakSize & -fold;
                begin += written - (breakSize & -fold);
                foldAt += width & -fold;
                leadRunOdd = leadRunOdd && !folds;
                const std::uint64_t silentNext = silent >> 1;
                for (std::uint64_t rest = breaks; rest != 0; rest &= rest - 1) {
                    const auto at = static_cast<std::int64_t>(std::countr_zero(rest));
                    writeSegment(at);
                    const auto skip = static_cast<std::int64_t>(silentNext >> at & 1);
                    silentCount += skip;
                    begin = at + 1 + skip;
                }
                foldAt = breaks != 0 ? begin + width : foldAt;
                leadRunOdd = leadRunOdd && breaks == 0;
            } else {
                // Narrow lines: the folds one after another, each from the last event.
                std::uint64_t remaining = stops;
                for (;;) {
                    const auto stop = static_cast<std::int64_t>(std::countr_zero(remaining));
                    const bool folds =
                        foldAt < stop;  // a line break at the fold's place goes first
                    std::int64_t at = folds ? foldAt : stop;
                    if (at >= size) {
                        break;
                    }
                    if constexpr (Whole) {
                        if (folds) {
                            const TFoldPlace place =
                                WholeCharacterFold<Fold>(next, begin, at, end, leadRunOdd);
                            if (place.CutOff) {
                                taken = place.At;
                                break;
                            }
                            at = place.At;
                        }
                    }
                    writeSegment(at);
                    const auto isStop = static_cast<std::int64_t>(!folds);
                    const auto skip = static_cast<std::int64_t>(silent >> at >> 1 & 1);
                    silentCount += skip;
                    begin = at + isStop + skip;
                    foldAt = begin + width;
                    remaining &= remaining - static_cast<std::uint64_t>(isStop);
                    leadRunOdd = false;
                }
            }
            if constexpr (Whole) {
                if (taken == size && foldAt - size < 3) {
                    taken = foldAt - 3;  // the next block looks back from its fold
                }
            }
            TBlocks::Copy64(out + written, next + begin);
            written += taken - begin;
            sink.CommitStretch(static_cast<std::size_t>(written));
            if constexpr (Fold == TFold::ShiftJis) {
                lineLeadRunOdd = ShiftJisLeadRunOdd(next + begin, next + taken, leadRunOdd);
            }
            foldDue = foldAt - taken;
            afterCarriageReturn = cr >> (taken - 1) & 1;
            silentTotal += silentCount;
            next += taken;
            return taken;
        };
        while (next != end && left > 0) {
            if constexpr (Whole) {
                if (foldDue < 3 || width < 4 || end - next < 4 || left < 4) {
                    keepState();
                    next = ConvertNearLineEnd(next, end, budget, sink);
                    foldDue = width - FColumn;
                    afterCarriageReturn = FAfterCarriageReturn ? 1 : 0;
                    lineLeadRunOdd = FLeadRunOdd;
                    left = budget;
                    continue;
                }
            }
            // Whole blocks up to where the budget could run out, which no block can pass; the
            // LFs of CR LF pairs spend nothing, so the budget is counted again after them.
            const std::uint8_t* const start = next;
            silentTotal = 0;
            const std::uint8_t* const wholeEnd = next + std::min<std::int64_t>(end - next, left);
            if constexpr (Whole) {
                while (wholeEnd - next >= 64 && foldDue >= 3) {
                    convertBlock(std::true_type{}, 64);
                }
            } else {
                while (wholeEnd - next >= 64) {
                    convertBlock(std::true_type{}, 64);
                }
            }
            if (next == start) {
                convertBlock(std::false_type{}, wholeEnd - next);
            }
            left -= (next - start) - silentTotal;
        }
        keepState();
        return next;
    }

    // Whether a character may stand across the place before this byte: in UTF-8, the byte
    // continues one; in Shift-JIS, a lead byte before it may begin a pair that it ends. The byte
    // before is read, too.
    template <TFold Fold>
    static bool MayStandAcross(const std::uint8_t* at) noexcept {
        if constexpr (Fold == TFold::Utf8) {
            return character_rules::IsUtf8Continuation(*at);
        } else {
            // Both looked at, without a branch on the first.
            return (static_cast<unsigned>(IsShiftJisLead(at[-1])) &
                    static_cast<unsigned>(IsShiftJisTrail(*at))) != 0;
        }
    }

    // Where a fold due before the byte at `at` goes when it keeps characters whole: before the
    // character that this byte continues, if any; the line has at least three bytes before it.
    // Cut off: that character may go on past the end of the run, and `At` is where it begins.
    struct TFoldPlace {
        std::int64_t At;
        bool CutOff;
    };
    template <TFold Fold>
    static TFoldPlace WholeCharacterFold(const std::uint8_t* block, std::int64_t begin,
                                         std::int64_t at, const std::uint8_t* end,
                                         bool leadRunOdd) noexcept {
        if constexpr (Fold == TFold::Utf8) {
            const std::uint8_t* const fold = block + at;
            if (!character_rules::IsUtf8Continuation(*fold)) {
                return {at, false};  // most places: ASCII or a lead byte
            }
            const std::uint8_t* lead = fold - 1;
            while (lead > fold - 3 && character_rules::IsUtf8Continuation(*lead)) {
                --lead;
            }
            const std::size_t length =
                character_rules::Utf8Length(lead, static_cast<std::size_t>(end - lead), false);
            if (length == 0) {
                return {lead - block, true};
            }
            return {lead + length > fold ? lead - block : at, false};
        } else {
            (void)end;
            return {ShiftJisPairAcross(block + begin, block + at, leadRunOdd) ? at - 1 : at, false};
        }
    }

    // One line break or one character, near the end of a line, where the rest of the line or of
    // its last character may not be at hand.
    template <class TSink>
    [[gnu::noinline]] const std::uint8_t* ConvertNearLineEnd(const std::uint8_t* next,
                                                             const std::uint8_t* end,
                                                             std::int64_t& budget, TSink& sink) {
        const std::uint8_t byte = *next;
        if (byte == LF || byte == CR) {
            TakeLineBreak(byte, budget, sink);
            return next + 1;
        }
        return ConvertCharacterAtLineEnd(next, end, budget, sink);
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
    int CharacterWidth(const std::uint8_t* bytes, std::size_t length) noexcept {
        if (FMarkPending) [[unlikely]] {
            FMarkPending = false;
            if (length == 3 && BeginsWithUtf8Mark(bytes, bytes + length)) {
                return 0;
            }
        }
        if (FFold == TFold::Utf8Columns && length > 1) {
            return Utf8CharacterColumns(bytes, length);
        }
        return static_cast<int>(length);
    }

    // Whether a character of this width, met on the current line, begins the next one instead:
    // it would end past the width, and the line holds something already. A character of no
    // columns stays with the one before it, even one wider than the whole line.
    bool FoldsBefore(std::int64_t column, int width) const noexcept {
        return column > 0 && width > 0 && column + width > FWidth;
    }

    // The start of the input, in UTF-8: a byte-order mark goes out first and counts in no line.
    // Its bytes, where the run holds only a beginning of them, wait for the next run.
    template <class TSink>
    const std::uint8_t* ConvertLeadingMark(const std::uint8_t* next, const std::uint8_t* end,
                                           std::int64_t& budget, TSink& sink) {
        const std::uint8_t(&Mark)[3] = Utf8Mark;
        const auto available = static_cast<std::size_t>(end - next);
        if (available == 0 || budget <= 0) {
            return next;
        }
        if (available < sizeof Mark && std::memcmp(next, Mark, available) == 0) {
            FHeld.Hold(next, end);  // a beginning of it: the character waits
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
    // the fold or the end of the budget are measured first and then copied at once, 64 bytes at
    // a time. A character begun at the end of the run waits for the next run. Measuring looks at
    // every character, so it counts the bytes of none as it goes.
    template <class TBlocks, class TSink>
    const std::uint8_t* ConvertColumns(const std::uint8_t* next, const std::uint8_t* end,
                                       std::int64_t& budget, TSink& sink) {
        while (next != end && budget > 0) {
            const std::uint8_t byte = *next;
            if (byte == LF || byte == CR) {
                ++next;
                TakeLineBreak(byte, budget, sink);
                continue;
            }
            const TColumnStretch stretch = MeasureColumns<TBlocks>(next, end, budget);
            for (const std::uint8_t* copied = next; copied < stretch.End;) {
                const auto piece = std::min<std::int64_t>(stretch.End - copied, LongestStretch);
                std::uint8_t* const room = sink.StretchRoom();
                for (std::int64_t done = 0; done < piece; done += 64) {
                    TBlocks::Copy64(room + done, copied + done);
                }
                sink.CommitStretch(static_cast<std::size_t>(piece));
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
                FHeld.Hold(next, end);  // the rest comes with the next run
                return end;
            }
        }
        return next;
    }

    // The characters from next on that the line takes (core/convert/ColumnFold.h), from the
    // line's column and with the converter's width, mark and count of bytes of no character.
    template <class TBlocks>
    TColumnStretch MeasureColumns(const std::uint8_t* next, const std::uint8_t* end,
                                  std::int64_t budget) noexcept {
        TColumnLine line{FColumn, FWidth, FMarkPending, FInvalidBytes};
        const TColumnStretch stretch = kalvento::MeasureColumns<TBlocks>(next, end, budget, line);
        FMarkPending = line.MarkPending;
        FInvalidBytes = line.InvalidBytes;
        return stretch;
    }

    // One character at the end of a line, where the rest of it is not at hand: on this line if
    // it fits, else on the next, and a character begun at the end of the run waits for the next.
    template <class TSink>
    const std::uint8_t* ConvertCharacterAtLineEnd(const std::uint8_t* next, const std::uint8_t* end,
                                                  std::int64_t& budget, TSink& sink) {
        const auto available = static_cast<std::size_t>(end - next);
        const std::size_t length = CharacterLengthHere(next, available, false);
        if (length == 0) {
            FHeld.Hold(next, end);  // the rest comes with the next run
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
        return FHeld.Complete(
            next, end,
            [&](const std::uint8_t* bytes, std::size_t available) {
                return CharacterLengthHere(bytes, available, false);
            },
            [&](const std::uint8_t* bytes, std::size_t length) {
                AppendCharacter(bytes, length, sink);
                Spend(budget, length);
            });
    }

    template <class TSink>
    void AppendCharacter(const std::uint8_t* bytes, std::size_t length, TSink& sink) {
        const int width = CharacterWidth(bytes, length);
        FInvalidBytes += FFold == TFold::Utf8Columns && length == 1 && bytes[0] >= 0x80 ? 1 : 0;
        if (FoldsBefore(FColumn, width)) {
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
    int FFoldWidth = kalvento::FoldWidth;       // as given
    std::int64_t FWidth = kalvento::FoldWidth;  // the same, or beyond any line for no fold
    std::int64_t FColumn = 0;                   // bytes (or columns) on the current output line
    bool FAfterCarriageReturn = false;
    TFold FFold = TFold::Bytes;
    TKernel FKernel = TKernel::Scalar;
    bool FMarkPending = false;  // the input has begun, in UTF-8, with no byte yet
    bool FLeadRunOdd = false;
    THeldCharacter FHeld;            // a character begun at the end of a run
    std::int64_t FInvalidBytes = 0;  // by columns: the bytes of no character met
};

}  // namespace kalvento
