#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/text/MemoryWords.h"

namespace kalvento {

// The encodings whose characters a fold can keep whole.
enum class TCharacterSet { Utf8, ShiftJis };

// Shift-JIS: a byte that begins a double-byte character, and one that can end it.
constexpr bool IsShiftJisLead(std::uint8_t byte) noexcept {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
constexpr bool IsShiftJisTrail(std::uint8_t byte) noexcept {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The UTF-8 byte-order mark, and whether a text begins with it.
inline constexpr std::uint8_t Utf8Mark[3] = {0xEF, 0xBB, 0xBF};
constexpr bool BeginsWithUtf8Mark(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
    return end - begin >= 3 && begin[0] == Utf8Mark[0] && begin[1] == Utf8Mark[1] &&
           begin[2] == Utf8Mark[2];
}

// Where the ASCII run that begins at `next` ends: eight bytes at a time, as most of every text is.
template <std::endian Order = std::endian::native>
inline const std::uint8_t* SkipAscii(const std::uint8_t* next, const std::uint8_t* end) noexcept {
    while (end - next >= 8) {
        const std::uint64_t high = LoadWord<Order>(next) & 0x8080808080808080u;
        if (high != 0) {
            return next + std::countr_zero(high) / 8;
        }
        next += 8;
    }
    while (next != end && *next < 0x80) {
        ++next;
    }
    return next;
}

namespace character_rules {

constexpr bool IsUtf8Continuation(std::uint8_t byte) noexcept {
    return (byte & 0xC0) == 0x80;
}

// The length a UTF-8 lead byte announces, and the range its second byte must lie in, which
// excludes overlong forms, surrogates and code points past U+10FFFF.
struct TUtf8Lead {
    std::size_t Length;
    std::uint8_t SecondLow;
    std::uint8_t SecondHigh;
};

constexpr TUtf8Lead Utf8Lead(std::uint8_t byte) noexcept {
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (byte == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (byte == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (byte >= 0xE1 && byte <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (byte == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (byte >= 0xF1 && byte <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (byte == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {1, 0, 0};
}

inline std::size_t Utf8Length(const std::uint8_t* bytes, std::size_t available,
                              bool atEnd) noexcept {
    const TUtf8Lead lead = Utf8Lead(bytes[0]);
    if (lead.Length == 1) {
        return 1;
    }
    for (std::size_t i = 1; i < lead.Length; ++i) {
        if (i == available) {
            return atEnd ? 1 : 0;  // a valid beginning so far
        }
        const std::uint8_t byte = bytes[i];
        const bool fits =
            i == 1 ? byte >= lead.SecondLow && byte <= lead.SecondHigh : IsUtf8Continuation(byte);
        if (!fits) {
            return 1;
        }
    }
    return lead.Length;
}

inline std::size_t ShiftJisLength(const std::uint8_t* bytes, std::size_t available,
                                  bool atEnd) noexcept {
    if (!IsShiftJisLead(bytes[0])) {
        return 1;
    }
    if (available < 2) {
        return atEnd ? 1 : 0;
    }
    return IsShiftJisTrail(bytes[1]) ? 2 : 1;
}

}  // namespace character_rules

// The length of the valid character that begins at bytes[0], of which `available` bytes are at
// hand: 2 to 4 for a multibyte character, 1 for anything else (a single-byte character, or a
// byte that belongs to no valid character, which counts alone). 0 when the bytes at hand begin a
// valid character but do not yet hold all of it; with atEnd, no more bytes will come, and such a
// beginning counts alone as well.
inline std::size_t CharacterLength(TCharacterSet set, const std::uint8_t* bytes,
                                   std::size_t available, bool atEnd) noexcept {
    if (bytes[0] < 0x80) {
        return 1;  // ASCII, most of every text
    }
    return set == TCharacterSet::Utf8 ? character_rules::Utf8Length(bytes, available, atEnd)
                                      : character_rules::ShiftJisLength(bytes, available, atEnd);
}

// Whether the unbroken run of Shift-JIS lead bytes that ends just before `end` is odd, counting
// back no further than `begin`; a run that reaches `begin` goes on from one whose parity was
// `oddBefore`. Counted from a run's start, every second byte ends a pair, so an odd run's last
// byte begins one.
inline bool ShiftJisLeadRunOdd(const std::uint8_t* begin, const std::uint8_t* end,
                               bool oddBefore) noexcept {
    const auto length = static_cast<std::size_t>(end - begin);
    std::size_t run = 0;
    while (run < length && IsShiftJisLead(end[-1 - static_cast<std::ptrdiff_t>(run)])) {
        ++run;
    }
    const bool odd = (run & 1) != 0;
    return run == length ? oddBefore != odd : odd;
}

// Whether a Shift-JIS pair stands across `at`: the byte before it begins a pair that the byte at
// it ends. The lead-byte run before `at` is counted as ShiftJisLeadRunOdd counts it.
inline bool ShiftJisPairAcross(const std::uint8_t* begin, const std::uint8_t* at,
                               bool oddBefore) noexcept {
    if (at > begin && !IsShiftJisLead(at[-1])) {
        return false;  // most places: no lead byte before them
    }
    return IsShiftJisTrail(*at) && ShiftJisLeadRunOdd(begin, at, oddBefore);
}

// Where the UTF-8 character begins that holds the byte before `at` and goes on past it; null when
// `at` stands between two characters. `before` bytes before `at` may be read (one at least), and
// `available` from it on; atEnd: no more will come. Only the nearest byte before `at` that is no
// continuation byte can begin such a character, and it lies at most three bytes back.
inline const std::uint8_t* Utf8CharacterAcross(const std::uint8_t* at, std::size_t before,
                                               std::size_t available, bool atEnd) noexcept {
    const std::uint8_t* const farthest = at - std::min<std::size_t>(before, 3);
    const std::uint8_t* lead = at - 1;
    while (lead > farthest && character_rules::IsUtf8Continuation(*lead)) {
        --lead;
    }
    const std::size_t length = CharacterLength(
        TCharacterSet::Utf8, lead, static_cast<std::size_t>(at - lead) + available, atEnd);
    return lead + length > at ? lead : nullptr;
}

}  // namespace kalvento
