#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/replace/LeftAlone.h"

namespace kalvento {

// Whether a conversion would damage a file rather than convert it, decided from the bytes the
// conversion reads anyway: a NUL byte (a binary file) or a UTF-16 or UTF-32 byte-order mark at
// the start. Bytes after a Ctrl+Z are the reader's to tell, since the conversion never sees them.
class TTextCheck {
public:
    // The next bytes of the input, in order.
    void Look(const std::uint8_t* data, std::size_t size) noexcept;

    // What makes the file no text, as far as it has been seen; atEnd: all of it has.
    std::optional<TLeftAlone> Reason(bool atEnd) const noexcept;

private:
    std::uint8_t FStart[4] = {};  // the first bytes, for a byte-order mark
    std::size_t FStartSize = 0;
    bool FNul = false;
};

// Whether the named file is a plain file whose first block holds text, as far as TTextCheck
// tells: an OUTPUT that the user may have meant as a second file to convert. Never raises.
bool LooksLikeTextFile(std::string_view name) noexcept;

}  // namespace kalvento
