#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/convert/Transcoder.h"
#include "core/text/TextEncoding.h"

namespace kalvento {

// Which encoding a text is in, for writing it in another: read as UTF-8, as Shift-JIS (CP932)
// and as EUC-JP at once, each reading up to its first fault. A UTF-16 byte-order mark at the
// start tells UTF-16 alone. Bytes come in pieces of any size.
//
// The choice: the UTF-16 of the mark; else UTF-8 where it reads the text without a fault (ASCII
// included); else Shift-JIS or EUC-JP where one of them does, and where both do, the one whose
// reading holds fewer unusual characters (an EUC-JP text read as Shift-JIS is mostly half-width
// katakana), Shift-JIS on a tie, as Windows' files are the common case; else the reading that
// went furthest before its first fault, in that order on a tie.
class TEncodingGuess {
public:
    // untilDecided: the guess also ends once no more than one reading is without a fault, as a
    // conversion needs it, which then finds any fault of that one itself; else it reads on while
    // any reading is, as a report of what the text is needs it.
    explicit TEncodingGuess(bool untilDecided);

    void Look(const std::uint8_t* data, std::size_t size);
    void Finish();

    // Whether the choice can no longer change.
    bool Decided() const noexcept;
    // UTF-16 in the byte order its mark tells, where the text begins with one.
    std::optional<TTextEncoding> Marked() const noexcept { return FMarked; }
    // Whether the bytes looked at are ASCII.
    bool Ascii() const noexcept { return FAscii; }
    TTextEncoding Choice() const noexcept;
    // Whether the reading of the encoding has met no fault in what was looked at.
    bool ReadsWithoutFault(TTextEncoding encoding) const noexcept;

private:
    struct TReading {
        TTranscoder Transcoder;
        std::optional<std::int64_t> FaultNear = {};  // the bytes read before its first fault
    };
    TReading* ReadingOf(TTextEncoding encoding) noexcept;
    const TReading* ReadingOf(TTextEncoding encoding) const noexcept;
    std::size_t WithoutFault() const noexcept;

    TReading FUtf8;
    TReading FShiftJis;
    TReading FEucJp;
    bool FUntilDecided;
    std::optional<TTextEncoding> FMarked;
    std::uint8_t FStart[2] = {};
    std::size_t FStartSize = 0;
    bool FAscii = true;
};

// The name of the encoding in reports and on the command line: "utf-8", "shift_jis",
// "euc-jp", "utf-16le", "utf-16be".
const char* EncodingName(TTextEncoding encoding) noexcept;

}  // namespace kalvento
