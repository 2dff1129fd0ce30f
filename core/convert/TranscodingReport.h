#pragma once

#include <cstdint>

#include "core/convert/TextPosition.h"
#include "core/text/CharacterRules.h"
#include "core/text/TextEncoding.h"

namespace kalvento {

// How a text read in one encoding and written in another went: the faults (bytes of no
// character, characters with no form), the place of the first, and whether the written text
// differs from the read one.
struct TTranscodingReport {
    TTextEncoding From = TTextEncoding::Utf8;
    TCharacterSet To = TCharacterSet::Utf8;
    std::int64_t Faults = 0;
    TTranscodingFault FirstFault = TTranscodingFault::NoCharacter;
    TTextPlace FirstPlace = {};
    bool Replaced = false;  // the faults were written as the replacement character
    bool Changed = false;

    friend bool operator==(const TTranscodingReport&, const TTranscodingReport&) = default;
};

}  // namespace kalvento
