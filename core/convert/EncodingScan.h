#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/kernels/Kernels.h"
#include "core/text/CharacterRules.h"
#include "core/text/HeldCharacter.h"

namespace kalvento {

// What a text's bytes are, as far as they have been seen: whether they are ASCII, valid UTF-8,
// valid Shift-JIS, how many bytes belong to no character of each (a byte of no character counts
// alone, as a fold by characters counts it), and whether the text begins with a UTF-8 byte-order
// mark. Bytes come in pieces of any size; a character may stand across two.
class TEncodingScan {
public:
    // Reads by both sets, or, to count the bytes of no character of one set alone, by that one.
    explicit TEncodingScan(std::optional<TCharacterSet> only = {},
                           TKernel kernel = ChosenKernel()) noexcept
        : FReadUtf8(only != TCharacterSet::ShiftJis),
          FReadShiftJis(only != TCharacterSet::Utf8),
          FKernel(kernel) {}

    void Look(const std::uint8_t* data, std::size_t size) noexcept;
    // The end of the text: a character begun and not finished is no character.
    void Finish() noexcept;

    bool Ascii() const noexcept { return FAscii; }
    std::int64_t InvalidBytes(TCharacterSet set) const noexcept {
        return set == TCharacterSet::Utf8 ? FUtf8.Invalid : FShiftJis.Invalid;
    }
    bool Valid(TCharacterSet set) const noexcept { return InvalidBytes(set) == 0; }
    bool Utf8Mark() const noexcept { return FMark == TMark::Found; }

private:
    // One encoding's reading: the bytes of a character begun at the end of the last piece.
    struct TReading {
        THeldCharacter Held;  // a character begun at the end of the last piece
        std::int64_t Invalid = 0;
    };
    void Read(TReading& reading, TCharacterSet set, const std::uint8_t* data, std::size_t size,
              bool atEnd) const noexcept;

    enum class TMark : std::uint8_t { Undecided, Found, None };
    bool FReadUtf8;
    bool FReadShiftJis;
    TKernel FKernel;
    TReading FUtf8;
    TReading FShiftJis;
    bool FAscii = true;
    TMark FMark = TMark::Undecided;
    std::size_t FMarkSeen = 0;
};

// The characters a fold by whole characters takes a text in: UTF-8 where it is valid (ASCII
// included), else Shift-JIS where that is valid, else the fallback (the locale's).
TCharacterSet ChooseCharacterSet(const TEncodingScan& scan, TCharacterSet fallback) noexcept;

}  // namespace kalvento
