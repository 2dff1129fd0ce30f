#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/CharacterRules.h"

namespace kalvento {

// A place in a text: its line and the character on it, both counted from 1.
struct TTextPlace {
    std::int64_t Line = 1;
    std::int64_t Column = 1;

    friend bool operator==(const TTextPlace&, const TTextPlace&) = default;
};

// Follows a well-formed text of one encoding piece by piece, so that the place of any of its
// bytes can be told: lines end at CR LF, a lone CR or a lone LF, as the converter ends them, and
// a column counts characters, not bytes.
class TTextPosition {
public:
    explicit TTextPosition(TCharacterSet set) noexcept : FSet(set) {}

    // The next bytes of the text; a piece ends between two characters.
    void Look(const std::uint8_t* data, std::size_t size) noexcept;
    // The place of the byte `offset` bytes into the piece that would be looked at next.
    TTextPlace PlaceOf(const std::uint8_t* data, std::size_t offset) const noexcept;

private:
    std::int64_t Characters(const std::uint8_t* data, std::size_t size) const noexcept;

    TCharacterSet FSet;
    std::int64_t FLineBreaks = 0;
    std::int64_t FColumn = 0;  // characters of the current line, looked at already
    bool FAfterCarriageReturn = false;
};

}  // namespace kalvento
