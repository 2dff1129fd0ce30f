#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace kalvento
