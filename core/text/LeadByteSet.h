#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/CharacterRules.h"

namespace kalvento {

// The byte values that begin a double-byte character in the system's text encoding. Empty for
// UTF-8 and single-byte encodings: no CR, LF, '.', '/', ':' or '\' ever sits inside a UTF-8
// character, so plain byte rules are right there.
class TLeadByteSet {
public:
    constexpr TLeadByteSet() = default;

    // 0x81-0x9F and 0xE0-0xFC, the lead bytes of Shift-JIS (code page 932).
    static constexpr TLeadByteSet ShiftJis() {
        TLeadByteSet set;
        for (int byte = 0; byte <= 0xFF; ++byte) {
            set.FMembers[static_cast<std::size_t>(byte)] =
                IsShiftJisLead(static_cast<std::uint8_t>(byte));
        }
        set.FEmpty = false;
        return set;
    }

    constexpr bool Contains(std::uint8_t byte) const { return FMembers[byte]; }
    constexpr bool Empty() const { return FEmpty; }

private:
    std::array<bool, 256> FMembers{};
    bool FEmpty = true;
};

// True when the byte at position is the second byte of a double-byte character: the unbroken run
// of lead bytes just before it has odd length.
bool IsTrailByte(std::string_view text, std::size_t position, const TLeadByteSet& leadBytes);

// The set for a codeset name as the C library spells it: any spelling of Shift-JIS and its
// Windows form gives the Shift-JIS set, anything else the empty one.
TLeadByteSet LeadByteSetForCodeset(std::string_view codeset);

// The set of this process's encoding, empty until FixSystemLeadByteSet has run.
const TLeadByteSet& SystemLeadByteSet() noexcept;

// Fixes the process's set once at start-up, from the codeset of the locale that the program has
// already set (setlocale with LC_CTYPE ""); the codeset's name is kept with it.
void FixSystemLeadByteSet();

// The codeset that set was chosen by, as nl_langinfo spells it; empty until then. The window
// converts names with it, whatever a library may do to the locale later.
const std::string& SystemCodeset() noexcept;

}  // namespace kalvento
