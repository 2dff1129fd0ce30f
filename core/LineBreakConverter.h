#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/LineBreakSearch.h"
#include "core/LineBreakStyle.h"

namespace kalvento {

// What one input byte becomes: nothing, a line break, the byte, or a line break and the byte.
// The bytes are packed into one word, first byte lowest.
class TConvertedBytes {
public:
    constexpr TConvertedBytes() = default;
    constexpr TConvertedBytes(std::uint32_t packed, std::uint32_t size) noexcept
        : FPacked(packed), FSize(size) {}

    constexpr std::uint32_t Packed() const noexcept { return FPacked; }
    constexpr std::uint32_t Size() const noexcept { return FSize; }
    constexpr bool Empty() const noexcept { return FSize == 0; }

    // Appends one more byte behind those held; at most three bytes fit.
    constexpr TConvertedBytes Plus(std::uint8_t byte) const noexcept {
        return {FPacked | std::uint32_t{byte} << (8 * FSize), FSize + 1};
    }

    std::string ToString() const {
        std::string bytes;
        for (std::uint32_t i = 0; i < FSize; ++i) {
            bytes += static_cast<char>(FPacked >> (8 * i) & 0xFF);
        }
        return bytes;
    }

private:
    std::uint32_t FPacked = 0;
    std::uint32_t FSize = 0;
};

// Turns every CR LF, lone CR and lone LF into the chosen line break and folds every line before
// its 81st byte. It never waits for the next byte to decide. ConvertByte is the rule, one byte
// at a time; ConvertRun applies the same rule to a run of bytes at once, stretch by stretch.
class TLineBreakConverter {
public:
    static constexpr int FoldWidth = 80;

    explicit TLineBreakConverter(TLineBreakStyle style) noexcept;

    TConvertedBytes ConvertByte(std::uint8_t byte) noexcept {
        if (byte == LF) {
            if (std::exchange(FAfterCarriageReturn, false)) {
                return {};  // the break of this CR LF is out already
            }
            // A lone LF, or one after an LF: a line break of its own, so blank lines survive.
            FColumn = 0;
            return FBreak;
        }
        if (byte == CR) {
            FAfterCarriageReturn = true;
            FColumn = 0;
            return FBreak;
        }
        FAfterCarriageReturn = false;
        if (++FColumn > FoldWidth) {
            FColumn = 1;  // the fold: this byte begins the next line
            return FBreak.Plus(byte);
        }
        return TConvertedBytes().Plus(byte);
    }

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
        while (next != end && budget > 0) {
            const std::uint8_t byte = *next;
            if (byte == LF || byte == CR) {
                ++next;
                if (byte == LF && std::exchange(FAfterCarriageReturn, false)) {
                    continue;  // the LF of a CR LF: nothing, and nothing spent
                }
                FAfterCarriageReturn = byte == CR;
                FColumn = 0;
                sink.AppendLineBreak(FBreakBytes, FBreakSize);
                --budget;
                continue;
            }
            if (FColumn == FoldWidth) {
                sink.AppendLineBreak(FBreakBytes, FBreakSize);  // the fold before this byte
                FColumn = 0;
            }
            // Ordinary bytes up to the next line break, the fold or the end of the budget: found
            // and copied in one pass.
            const auto most = static_cast<std::size_t>(
                std::min<std::int64_t>({end - next, FoldWidth - FColumn, budget}));
            const std::size_t length = CopyUpToLineBreak(next, sink.StretchRoom(), most);
            sink.CommitStretch(length);
            FColumn += static_cast<int>(length);
            budget -= static_cast<std::int64_t>(length);
            FAfterCarriageReturn = false;
            next += length;
        }
        return next;
    }

private:
    TConvertedBytes FBreak;
    std::uint8_t FBreakBytes[2] = {};
    std::size_t FBreakSize = 0;
    int FColumn = 0;  // ordinary bytes on the current output line
    bool FAfterCarriageReturn = false;
};

}  // namespace kalvento
