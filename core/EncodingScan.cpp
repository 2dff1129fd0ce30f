/*
 * Scans text piece by piece to tell UTF-8 from Shift-JIS. Look takes each piece in order and
 * watches the first three bytes for a UTF-8 mark. It also notes whether every byte so far is
 * ASCII, and once one is not, reads each piece for both sets, counting bytes that form no valid
 * character. A character split between pieces is held in its reading until the next piece, or
 * until Finish, which comes last. ChooseCharacterSet then prefers UTF-8, then Shift-JIS, then the
 * fallback.
 */
#include "core/EncodingScan.h"

#include <algorithm>
#include <cstring>

namespace kalvento {

namespace {

// Compared byte by byte, across pieces, with the first three bytes of the input.
constexpr std::uint8_t Utf8MarkBytes[] = {0xEF, 0xBB, 0xBF};

// Whether the single byte is a character of its own in the set: ASCII, and in Shift-JIS the
// half-width katakana.
bool IsSingleCharacter(TCharacterSet set, std::uint8_t byte) noexcept {
    return byte < 0x80 || (set == TCharacterSet::ShiftJis && byte >= 0xA1 && byte <= 0xDF);
}

// The ASCII bytes from here on, eight at a time: most of every text.
const std::uint8_t* SkipAscii(const std::uint8_t* next, const std::uint8_t* end) noexcept {
    while (end - next >= 8) {
        std::uint64_t word;
        std::memcpy(&word, next, sizeof word);
        // Any byte with its top bit set stops the word loop, and the byte loop below then stops
        // exactly at it.
        if ((word & 0x8080808080808080u) != 0) {
            break;
        }
        next += 8;
    }
    while (next != end && *next < 0x80) {
        ++next;
    }
    return next;
}

}  // namespace

void TEncodingScan::Read(TReading& reading, TCharacterSet set, const std::uint8_t* data,
                         std::size_t size, bool atEnd) noexcept {
    const std::uint8_t* next = data;
    const std::uint8_t* const end = data + size;
    // A character held from the last piece, with the bytes of this one that it needs.
    while (reading.HeldCount > 0) {
        std::uint8_t window[4];
        std::memcpy(window, reading.Held, reading.HeldCount);
        const std::size_t taken =
            std::min<std::size_t>(sizeof window - reading.HeldCount, end - next);
        std::memcpy(window + reading.HeldCount, next, taken);
        const std::size_t available = reading.HeldCount + taken;
        const std::size_t length = CharacterLength(set, window, available, atEnd);
        if (length == 0) {
            std::memcpy(reading.Held + reading.HeldCount, next, taken);
            reading.HeldCount += taken;
            return;
        }
        if (length == 1 && !IsSingleCharacter(set, window[0])) {
            ++reading.Invalid;
        }
        // A held byte that counts alone leaves the rest held, shifted down, for the next round of
        // this loop.
        if (length >= reading.HeldCount) {
            next += length - reading.HeldCount;
            reading.HeldCount = 0;
        } else {
            std::memmove(reading.Held, reading.Held + length, reading.HeldCount - length);
            reading.HeldCount -= length;
        }
    }
    for (;;) {
        next = SkipAscii(next, end);
        if (next == end) {
            return;
        }
        const std::size_t length = CharacterLength(set, next, end - next, atEnd);
        if (length == 0) {
            reading.HeldCount = end - next;  // a beginning: the rest comes with the next piece
            std::memcpy(reading.Held, next, reading.HeldCount);
            return;
        }
        if (length == 1 && !IsSingleCharacter(set, *next)) {
            ++reading.Invalid;
        }
        next += length;
    }
}

void TEncodingScan::Look(const std::uint8_t* data, std::size_t size) noexcept {
    if (FMark == TMark::Undecided) {
        // FMarkSeen persists between calls, so a mark split across pieces is still matched; the
        // first byte that differs settles None.
        for (std::size_t i = 0; i < size && FMark == TMark::Undecided; ++i, ++FMarkSeen) {
            if (data[i] != Utf8MarkBytes[FMarkSeen]) {
                FMark = TMark::None;
            } else if (FMarkSeen == 2) {
                FMark = TMark::Found;
            }
        }
    }
    // Pieces before the first non-ASCII byte need no reading, since ASCII is whole and valid in
    // both sets.
    FAscii = FAscii && SkipAscii(data, data + size) == data + size;
    if (!FAscii) {
        Read(FUtf8, TCharacterSet::Utf8, data, size, false);
        Read(FShiftJis, TCharacterSet::ShiftJis, data, size, false);
    }
}

void TEncodingScan::Finish() noexcept {
    if (FMark == TMark::Undecided) {
        FMark = TMark::None;
    }
    static constexpr std::uint8_t None[1] = {};
    // With no bytes and atEnd set, a held beginning now counts alone, as a byte of no valid
    // character.
    Read(FUtf8, TCharacterSet::Utf8, None, 0, true);
    Read(FShiftJis, TCharacterSet::ShiftJis, None, 0, true);
}

TCharacterSet ChooseCharacterSet(const TEncodingScan& scan, TCharacterSet fallback) noexcept {
    if (scan.Valid(TCharacterSet::Utf8)) {
        return TCharacterSet::Utf8;
    }
    if (scan.Valid(TCharacterSet::ShiftJis)) {
        return TCharacterSet::ShiftJis;
    }
    return fallback;
}

}  // namespace kalvento
