/*
 * Maps a codeset name to the Shift-JIS lead-byte set or the empty one, and keeps the process's set
 * and codeset name in function-local statics that FixSystemLeadByteSet fills. IsTrailByte decides
 * by the parity of the lead-byte run before a position.
 */
#include "core/text/LeadByteSet.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace kalvento {

bool IsTrailByte(std::string_view text, std::size_t position, const TLeadByteSet& leadBytes) {
    // The only set that is not empty is Shift-JIS's: its rule of lead-byte runs is the one.
    const auto* const begin = reinterpret_cast<const std::uint8_t*>(text.data());
    // Counting starts at the text's beginning, where no pair is open, hence false; at position 0
    // the run is empty and the byte is no trail.
    return !leadBytes.Empty() && ShiftJisLeadRunOdd(begin, begin + position, false);
}

TLeadByteSet LeadByteSetForCodeset(std::string_view codeset) {
    // Keeps letters and digits, upper-cased: "Shift_JIS" becomes "SHIFTJIS", "windows-31j" becomes
    // "WINDOWS31J".
    std::string key;
    for (const char c : codeset) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    static constexpr std::string_view ShiftJisNames[] = {
        "SHIFTJIS",   "SJIS",    "CP932", "MS932",        "WINDOWS31J",
        "CSSHIFTJIS", "MSKANJI", "XSJIS", "CSWINDOWS31J", "SHIFTJISX0213",
    };
    const bool shiftJis = std::find(std::begin(ShiftJisNames), std::end(ShiftJisNames), key) !=
                          std::end(ShiftJisNames);
    return shiftJis ? TLeadByteSet::ShiftJis() : TLeadByteSet();
}

namespace {

TLeadByteSet& StoredSystemSet() noexcept {
    static TLeadByteSet set;
    return set;
}

std::string& StoredSystemCodeset() noexcept {
    static std::string codeset;
    return codeset;
}

}  // namespace

const TLeadByteSet& SystemLeadByteSet() noexcept {
    return StoredSystemSet();
}

void FixSystemLeadByteSet() {
    const char* codeset = ::nl_langinfo(CODESET);
    // A null codeset is stored as empty, which gives the empty set.
    StoredSystemCodeset() = codeset != nullptr ? codeset : "";
    StoredSystemSet() = LeadByteSetForCodeset(StoredSystemCodeset());
}

const std::string& SystemCodeset() noexcept {
    return StoredSystemCodeset();
}

}  // namespace kalvento
