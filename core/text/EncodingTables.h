#pragma once

#include <cstdint>

namespace kalvento {

// The characters of CP932 (Windows' Shift-JIS) and of EUC-JP, as the C library's iconv maps them;
// made at build time by MakeEncodingTables. Every character of both is in the Basic
// Multilingual Plane; 0 stands for none (U+0000 is ASCII, never looked up here).
namespace encoding_tables {
extern const std::uint16_t Cp932Single[128];
extern const std::uint16_t Cp932Double[60 * 189];
extern const std::uint16_t Cp932PageIndex[256];
extern const std::uint16_t Cp932Pages[];
extern const std::uint16_t EucJpKana[94];
extern const std::uint16_t EucJpDouble[94 * 94];
extern const std::uint16_t EucJpTriple[94 * 94];
}  // namespace encoding_tables

// CP932: the character of a byte 0x80-0xFF alone (half-width katakana), or 0.
inline std::uint16_t Cp932SingleCharacter(std::uint8_t byte) noexcept {
    return encoding_tables::Cp932Single[byte - 0x80];
}

// CP932: the character of a lead byte (0x81-0x9F, 0xE0-0xFC) and a trail byte (0x40-0xFC), or 0.
inline std::uint16_t Cp932DoubleCharacter(std::uint8_t lead, std::uint8_t trail) noexcept {
    const unsigned row = lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + 31u;
    return encoding_tables::Cp932Double[row * 189u + (trail - 0x40u)];
}

// CP932's form of a code point of the BMP: one byte below 0x100, else lead << 8 | trail; 0 for
// none. Where CP932 has several codes for a character, the one Windows writes.
inline std::uint16_t Cp932Form(std::uint32_t codePoint) noexcept {
    if (codePoint > 0xFFFF) {
        return 0;
    }
    const unsigned page = encoding_tables::Cp932PageIndex[codePoint >> 8];
    return encoding_tables::Cp932Pages[page * 256u + (codePoint & 0xFFu)];
}

// EUC-JP: 0x8E with 0xA1-0xFE (half-width katakana), a pair 0xA1-0xFE 0xA1-0xFE, and 0x8F with
// such a pair (JIS X 0212): the character, or 0.
inline std::uint16_t EucJpKanaCharacter(std::uint8_t trail) noexcept {
    return encoding_tables::EucJpKana[trail - 0xA1];
}
inline std::uint16_t EucJpDoubleCharacter(std::uint8_t first, std::uint8_t second) noexcept {
    return encoding_tables::EucJpDouble[(first - 0xA1u) * 94u + (second - 0xA1u)];
}
inline std::uint16_t EucJpTripleCharacter(std::uint8_t second, std::uint8_t third) noexcept {
    return encoding_tables::EucJpTriple[(second - 0xA1u) * 94u + (third - 0xA1u)];
}

}  // namespace kalvento
