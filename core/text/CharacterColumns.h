#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvento {

namespace column_table {
#include "core/text/ColumnTable.inc"
}  // namespace column_table

// How many columns a character takes on a terminal: 2 for a wide or full-width one (East Asian
// Width W or F), 0 for a combining mark or a format character, 1 for every other one. From the
// Unicode Character Database, by the table made at build time.
constexpr int CodePointColumns(std::uint32_t codePoint) noexcept {
    if (codePoint < 0x10000) {
        const std::uint8_t block = column_table::BmpBlockColumns[codePoint >> 8];
        return block != 3 ? block : column_table::BmpColumns[codePoint];
    }
    for (const column_table::TColumnRange& range : column_table::UpperRanges) {
        if (codePoint < range.First) {
            break;
        }
        if (codePoint <= range.Last) {
            return range.Columns;
        }
    }
    return 1;
}

// The columns of a valid UTF-8 character of the given length (2 to 4 bytes).
constexpr int Utf8CharacterColumns(const std::uint8_t* bytes, std::size_t length) noexcept {
    std::uint32_t codePoint = bytes[0] & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        codePoint = codePoint << 6 | (bytes[i] & 0x3F);
    }
    return CodePointColumns(codePoint);
}

}  // namespace kalvento
