#include "core/convert/EncodingScan.h"

#include <algorithm>
#include <cstring>

#include "core/kernels/Utf8Validation.h"

namespace kalvento {

namespace {

// Whether the single byte is a character of its own in the set: ASCII, and in Shift-JIS the
// half-width katakana.
bool IsSingleCharacter(TCharacterSet set, std::uint8_t byte) noexcept {
    return byte < 0x80 || (set == TCharacterSet::ShiftJis && byte >= 0xA1 && byte <= 0xDF);
}

// The bytes from next on while four of them are at hand, character by character: the fast part
// of a reading, which leaves the last few bytes to the careful one. Counts as CharacterLength
// does: a byte of no character alone, and the next byte looked at again.
const std::uint8_t* ReadUtf8Fast(const std::uint8_t* next, const std::uint8_t* end,
                                 std::int64_t& invalid) noexcept {
    while (end - next >= 4) {
        const std::uint8_t byte = *next;
        if (byte < 0x80) {
            next = SkipAscii(next, end - 3);
            continue;
        }
        std::size_t valid = 1;  // the bytes that begin the character as they should
        std::size_t length = 1;
        if (byte >= 0xC2 && byte <= 0xF4) {
            const character_rules::TUtf8Lead lead = character_rules::Utf8Lead(byte);
            length = lead.Length;
            if (next[1] >= lead.SecondLow && next[1] <= lead.SecondHigh) {
                valid = 2;
                while (valid < length && character_rules::IsUtf8Continuation(next[valid])) {
                    ++valid;
                }
            }
        }
        if (valid == length && length > 1) {
            next += length;
        } else {
            // A beginning that breaks off: each of its bytes is no character; the byte that
            // broke it off may begin one.
            invalid += static_cast<std::int64_t>(valid);
            next += valid;
        }
    }
    return next;
}

const std::uint8_t* ReadShiftJisFast(const std::uint8_t* next, const std::uint8_t* end,
                                     std::int64_t& invalid) noexcept {
    while (end - next >= 2) {
        const std::uint8_t byte = *next;
        if (byte < 0x80) {
            next = SkipAscii(next, end - 1);
            continue;
        }
        if (IsShiftJisLead(byte) && IsShiftJisTrail(next[1])) {
            next += 2;
            continue;
        }
        invalid += IsSingleCharacter(TCharacterSet::ShiftJis, byte) ? 0 : 1;
        ++next;
    }
    return next;
}

// Where the last character of the bytes begins when it goes on past their end; else their end.
const std::uint8_t* CompleteCharactersEnd(const std::uint8_t* begin,
                                          const std::uint8_t* end) noexcept {
    for (std::size_t back = 1; back <= 3 && end - back >= begin; ++back) {
        const std::uint8_t byte = end[-static_cast<std::ptrdiff_t>(back)];
        if (!character_rules::IsUtf8Continuation(byte)) {
            return character_rules::Utf8Lead(byte).Length > back ? end - back : end;
        }
    }
    return end;
}

}  // namespace

void TEncodingScan::Read(TReading& reading, TCharacterSet set, const std::uint8_t* data,
                         std::size_t size, bool atEnd) const noexcept {
    const std::uint8_t* next = data;
    const std::uint8_t* const end = data + size;
    // A character held from the last piece, with the bytes of this one that it needs.
    next = reading.Held.Complete(
        next, end,
        [&](const std::uint8_t* bytes, std::size_t available) {
            return CharacterLength(set, bytes, available, atEnd);
        },
        [&](const std::uint8_t* bytes, std::size_t length) {
            if (length == 1 && !IsSingleCharacter(set, bytes[0])) {
                ++reading.Invalid;
            }
        });
    if (reading.Held.Count > 0) {
        return;
    }
    if (set == TCharacterSet::Utf8) {
        // Most texts are valid throughout: one quick look, and a count only where it fails.
        const std::uint8_t* const complete = CompleteCharactersEnd(next, end);
        next = IsValidUtf8(FKernel, next, static_cast<std::size_t>(complete - next))
                   ? complete
                   : ReadUtf8Fast(next, end, reading.Invalid);
    } else {
        next = ReadShiftJisFast(next, end, reading.Invalid);
    }
    for (;;) {
        next = SkipAscii(next, end);
        if (next == end) {
            return;
        }
        const std::size_t length = CharacterLength(set, next, end - next, atEnd);
        if (length == 0) {
            reading.Held.Hold(next, end);  // a beginning: the rest comes with the next piece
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
        for (std::size_t i = 0; i < size && FMark == TMark::Undecided; ++i, ++FMarkSeen) {
            if (data[i] != kalvento::Utf8Mark[FMarkSeen]) {
                FMark = TMark::None;
            } else if (FMarkSeen == 2) {
                FMark = TMark::Found;
            }
        }
    }
    FAscii = FAscii && SkipAscii(data, data + size) == data + size;
    if (!FAscii) {
        if (FReadUtf8) {
            Read(FUtf8, TCharacterSet::Utf8, data, size, false);
        }
        if (FReadShiftJis) {
            Read(FShiftJis, TCharacterSet::ShiftJis, data, size, false);
        }
    }
}

void TEncodingScan::Finish() noexcept {
    if (FMark == TMark::Undecided) {
        FMark = TMark::None;
    }
    static constexpr std::uint8_t None[1] = {};
    if (FReadUtf8) {
        Read(FUtf8, TCharacterSet::Utf8, None, 0, true);
    }
    if (FReadShiftJis) {
        Read(FShiftJis, TCharacterSet::ShiftJis, None, 0, true);
    }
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
