#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/convert/Transcoder.h"
#include "core/text/TextEncoding.h"

namespace kalvento {

// Which encoding a text is in, for writing it in another: read as UTF-8, as Shift-JIS (CP932)
// and as EUC-JP at once, each reading counting its faults. A UTF-16 byte-order mark at the start
// tells UTF-16 alone. Bytes come in pieces of any size.
class TEncodingGuess {
public:
    // The readings to make: UTF-8's, and the two Japanese ones. With stopAtFault, a reading ends
    // at its first fault, which is all a choice needs unless every reading has one.
    TEncodingGuess(bool readUtf8, bool readJapanese, bool stopAtFault = false);

    void Look(const std::uint8_t* data, std::size_t size);
    void Finish();

    // UTF-16 in the byte order its mark tells, where the text begins with one.
    std::optional<TTextEncoding> Marked() const noexcept { return FMarked; }
    bool Ascii() const noexcept { return FAscii; }
    // Whether every reading made has a fault: with stopAtFault, the counts then say little.
    bool EveryReadingFaults() const noexcept;
    // The faults of a reading that was made.
    std::int64_t Faults(TTextEncoding encoding) const noexcept;
    std::int64_t Unusual(TTextEncoding encoding) const noexcept;

private:
    void Read(std::optional<TTranscoder>& reading, const std::uint8_t* data, std::size_t size);

    std::optional<TTranscoder> FUtf8;
    std::optional<TTranscoder> FShiftJis;
    std::optional<TTranscoder> FEucJp;
    std::optional<TTextEncoding> FMarked;
    std::uint8_t FStart[2] = {};
    std::size_t FStartSize = 0;
    bool FAscii = true;
    bool FStopAtFault;
};

// The encoding a text is read in: the UTF-16 of its mark; else UTF-8 where it reads so without a
// fault (ASCII included); else Shift-JIS or EUC-JP where one of them does, and where both do,
// the one whose reading holds fewer unusual characters (an EUC-JP text read as Shift-JIS is
// mostly half-width katakana), Shift-JIS on a tie, as the files of Windows are the common case;
// else the reading with the fewest faults. `utf8` has read the text as UTF-8, `japanese` in the
// two Japanese encodings; one guess may be both.
TTextEncoding ChooseEncoding(const TEncodingGuess& utf8, const TEncodingGuess& japanese) noexcept;

// Whether a text found to be in the encoding reads without a fault: for a report of what it is.
bool ReadsWithoutFault(const TEncodingGuess& utf8, const TEncodingGuess& japanese,
                       TTextEncoding encoding) noexcept;

// The name of the encoding in reports and on the command line: "utf-8", "shift_jis",
// "euc-jp", "utf-16le", "utf-16be".
const char* EncodingName(TTextEncoding encoding) noexcept;

}  // namespace kalvento
