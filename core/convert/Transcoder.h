#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/kernels/Kernels.h"
#include "core/text/CharacterRules.h"
#include "core/text/TextEncoding.h"

namespace kalvento {

// Reads a text in one encoding and writes it in another, character for character: nothing is
// normalised (half-width katakana stay half-width), and CR, LF and every other ASCII byte stay as
// they are, so the line-break converter can follow in the same pass. Shift-JIS is Windows'
// CP932 both ways, as the C library maps it; EUC-JP is read as nkf reads it. Where the two
// encodings are one, the bytes are checked and copied as they are.
//
// A byte that belongs to no character of the input, or a character that the written encoding
// has no form for, is a fault: counted, the first one's place noted, and nothing written for it,
// or with `replace` U+FFFD in UTF-8 and 〓 (0x81AC) in Shift-JIS. A sequence that begins a
// character and breaks off is one fault, as far as it went (UTF-8's maximal subparts); a pair of
// Shift-JIS or EUC-JP bytes of the right form that names no character is one too.
//
// The byte-order mark that begins the input (UTF-8, UTF-16) is taken off; the written text
// begins with a UTF-8 one as the mark choice says, and Shift-JIS never does. UTF-16 text ends at
// its first U+001A, as the other encodings end at their first Ctrl+Z byte, which the reader
// stops at for them. Bytes come in pieces of any size; a character may stand across two.
class TTranscoder {
public:
    // The most bytes one input byte becomes, and what a piece may add besides: a character held
    // from the last piece, the byte-order mark, the slack of the copy of ASCII runs.
    static constexpr std::size_t Growth = 3;
    static constexpr std::size_t EndRoom = 48;
    static constexpr std::size_t RoomFor(std::size_t size) noexcept {
        return Growth * size + EndRoom;
    }

    TTranscoder(TTextEncoding from, TCharacterSet to, TByteOrderMark mark = TByteOrderMark::Keep,
                bool replace = false, TKernel kernel = ChosenKernel()) noexcept;

    // Converts the next bytes of the input into `out`, which has room for RoomFor(size) bytes;
    // returns how many it wrote. What is written is whole characters of the written encoding.
    std::size_t Convert(const std::uint8_t* data, std::size_t size, std::uint8_t* out);
    // The end of the input: a character begun and not finished is a fault. Room for RoomFor(0).
    std::size_t Finish(std::uint8_t* out);

    TTextEncoding From() const noexcept { return FFrom; }
    TCharacterSet To() const noexcept { return FTo; }

    // The faults so far, and where the first one stands: the bytes written before it.
    std::int64_t Faults() const noexcept { return FFaults; }
    std::optional<std::int64_t> FirstFaultAt() const noexcept { return FFirstFaultAt; }
    TTranscodingFault FirstFault() const noexcept { return FFirstFault; }
    // The bytes read before the first fault began.
    std::optional<std::int64_t> FirstFaultRead() const noexcept { return FFirstFaultRead; }
    std::int64_t Written() const noexcept { return FWritten; }

    // Whether what is written differs from what was read.
    bool Changed() const noexcept { return FChanged; }
    // Whether the output began with a byte-order mark.
    bool MarkWritten() const noexcept { return FMarkWritten; }
    // UTF-16: whether the text ended at a U+001A, and anything followed it.
    bool EndedAtMark() const noexcept { return FEnded; }
    bool BytesAfterEndMark() const noexcept { return FAfterEnd; }

    // Characters that a text in this encoding seldom holds, but a text in another read in this
    // one holds many of: half-width katakana, JIS level-2 kanji, the vendors' rows and the
    // user-defined area, JIS X 0212. Counted for Shift-JIS and EUC-JP, to weigh the two
    // readings of a text that both read without a fault.
    std::int64_t Unusual() const noexcept { return FUnusual; }

    // Reads without writing: for a guess of the encoding, which needs the faults alone. `out`
    // may then be null.
    void ReadOnly() noexcept;

private:
    std::size_t Run(const std::uint8_t* data, std::size_t size, std::uint8_t* out, bool atEnd);
    template <TTextEncoding From, TCharacterSet To, bool Writes>
    std::size_t RunWith(const std::uint8_t* data, std::size_t size, std::uint8_t* out, bool atEnd);
    template <TTextEncoding From, TCharacterSet To, bool Writes>
    std::uint8_t* Body(const std::uint8_t*& next, const std::uint8_t* end, std::uint8_t* out,
                       bool atEnd);
    template <TTextEncoding From, TCharacterSet To, bool Writes>
    std::uint8_t* Held(const std::uint8_t*& next, const std::uint8_t* end, std::uint8_t* out,
                       bool atEnd, bool& waits);
    // `where`: the fault's first byte in the piece read, or where the piece began for a
    // character begun in the last one.
    [[gnu::noinline]] std::uint8_t* Fault(TTranscodingFault fault, std::uint8_t* out, bool writes,
                                          const std::uint8_t* where);
    std::uint8_t* Start(std::uint8_t* out, bool writes);

    using TBody = std::size_t (TTranscoder::*)(const std::uint8_t*, std::size_t, std::uint8_t*,
                                               bool);
    template <bool Writes>
    static TBody BodyFor(TTextEncoding from, TCharacterSet to) noexcept;

    TTextEncoding FFrom;
    TCharacterSet FTo;
    TByteOrderMark FMark;
    bool FReplace;
    TKernel FKernel;
    TBody FBody;
    bool FStarted = false;
    bool FInputMark = false;
    bool FMarkWritten = false;
    bool FChanged = false;
    bool FEnded = false;
    bool FAfterEnd = false;
    std::uint8_t FHeld[4] = {};
    std::size_t FHeldCount = 0;
    std::int64_t FFaults = 0;
    std::optional<std::int64_t> FFirstFaultAt = {};
    TTranscodingFault FFirstFault = TTranscodingFault::NoCharacter;
    std::int64_t FWritten = 0;
    std::optional<std::int64_t> FFirstFaultRead = {};
    std::int64_t FRead = 0;
    const std::uint8_t* FOutStart = nullptr;  // of the piece being written
    const std::uint8_t* FInStart = nullptr;   // and read
    std::int64_t FUnusual = 0;
};

}  // namespace kalvento
