/*
 * Feeds each piece of input to three read-only transcoders at once (UTF-8, Shift-JIS and EUC-JP)
 * and records for each the bytes it read before its first fault. The first two bytes can instead
 * set a UTF-16 mark, which ends all other reading. Decided stops the work early once the answer
 * cannot change. Choice reads the state that Look and Finish leave.
 */
#include "core/convert/EncodingGuess.h"

#include <algorithm>
#include <cstring>

namespace kalvento {

namespace {

// These transcoders are fed only to find faults; Convert and Finish are given no output.
TTranscoder Reading(TTextEncoding encoding) {
    TTranscoder transcoder(encoding, TCharacterSet::Utf8);
    transcoder.ReadOnly();
    return transcoder;
}

}  // namespace

TEncodingGuess::TEncodingGuess(bool untilDecided)
    : FUtf8{Reading(TTextEncoding::Utf8)},
      FShiftJis{Reading(TTextEncoding::ShiftJis)},
      FEucJp{Reading(TTextEncoding::EucJp)},
      FUntilDecided(untilDecided) {}

TEncodingGuess::TReading* TEncodingGuess::ReadingOf(TTextEncoding encoding) noexcept {
    return encoding == TTextEncoding::Utf8       ? &FUtf8
           : encoding == TTextEncoding::ShiftJis ? &FShiftJis
           : encoding == TTextEncoding::EucJp    ? &FEucJp
                                                 : nullptr;
}

// Reuses the non-const lookup, which changes nothing. The UTF-16 encodings have no reading and get
// nullptr.
const TEncodingGuess::TReading* TEncodingGuess::ReadingOf(TTextEncoding encoding) const noexcept {
    return const_cast<TEncodingGuess*>(this)->ReadingOf(encoding);
}

std::size_t TEncodingGuess::WithoutFault() const noexcept {
    return (FUtf8.FaultNear ? 0 : 1) + (FShiftJis.FaultNear ? 0 : 1) + (FEucJp.FaultNear ? 0 : 1);
}

bool TEncodingGuess::Decided() const noexcept {
    // With untilDecided, one fault-free reading left is enough. If UTF-8 and EUC-JP have faulted,
    // Shift-JIS is the choice whatever follows.
    return FMarked.has_value() || WithoutFault() == 0 || (FUntilDecided && WithoutFault() == 1);
}

void TEncodingGuess::Look(const std::uint8_t* data, std::size_t size) {
    // The first two bytes are gathered across pieces, so a text arriving one byte at a time still
    // has its mark found. A one-byte text never gets a mark.
    if (FStartSize < sizeof FStart) {
        const std::size_t taken = std::min(size, sizeof FStart - FStartSize);
        std::memcpy(FStart + FStartSize, data, taken);
        FStartSize += taken;
        if (FStartSize == sizeof FStart) {
            FMarked = FStart[0] == 0xFF && FStart[1] == 0xFE ? std::optional(TTextEncoding::Utf16Le)
                      : FStart[0] == 0xFE && FStart[1] == 0xFF
                          ? std::optional(TTextEncoding::Utf16Be)
                          : std::nullopt;
        }
    }
    if (FMarked) {
        FAscii = false;
        return;  // nothing else reads such a text
    }
    // Once decided, pieces are not read at all, so Ascii covers only the bytes looked at before
    // that.
    if (Decided()) {
        return;
    }
    for (std::size_t i = 0; i < size && FAscii; ++i) {
        FAscii = data[i] < 0x80;
    }
    for (TReading* reading : {&FUtf8, &FShiftJis, &FEucJp}) {
        if (!reading->FaultNear) {
            reading->Transcoder.Convert(data, size, nullptr);
            reading->FaultNear = reading->Transcoder.FirstFaultRead();
        }
    }
}

void TEncodingGuess::Finish() {
    for (TReading* reading : {&FUtf8, &FShiftJis, &FEucJp}) {
        // Decided is asked again for each reading. Once a finished reading leaves the guess
        // decided, the rest are not finished.
        if (!reading->FaultNear && !Decided()) {
            reading->Transcoder.Finish(nullptr);
            reading->FaultNear = reading->Transcoder.FirstFaultRead();
        }
    }
}

bool TEncodingGuess::ReadsWithoutFault(TTextEncoding encoding) const noexcept {
    const TReading* const reading = ReadingOf(encoding);
    return reading == nullptr ? FMarked == encoding : !reading->FaultNear;
}

TTextEncoding TEncodingGuess::Choice() const noexcept {
    if (FMarked) {
        return *FMarked;
    }
    if (!FUtf8.FaultNear) {
        return TTextEncoding::Utf8;
    }
    if (!FShiftJis.FaultNear && !FEucJp.FaultNear) {
        return FEucJp.Transcoder.Unusual() < FShiftJis.Transcoder.Unusual()
                   ? TTextEncoding::EucJp
                   : TTextEncoding::ShiftJis;
    }
    if (!FShiftJis.FaultNear) {
        return TTextEncoding::ShiftJis;
    }
    if (!FEucJp.FaultNear) {
        return TTextEncoding::EucJp;
    }
    // Every reading has faulted here. Say UTF-8 faulted at 10 bytes, and Shift-JIS and EUC-JP both
    // at 40: Shift-JIS wins, because only a strictly further fault replaces the one held.
    TTextEncoding furthest = TTextEncoding::Utf8;
    std::int64_t near = *FUtf8.FaultNear;
    for (const TTextEncoding encoding : {TTextEncoding::ShiftJis, TTextEncoding::EucJp}) {
        if (*ReadingOf(encoding)->FaultNear > near) {
            near = *ReadingOf(encoding)->FaultNear;
            furthest = encoding;
        }
    }
    return furthest;
}

const char* EncodingName(TTextEncoding encoding) noexcept {
    switch (encoding) {
        case TTextEncoding::Utf8:
            return "utf-8";
        case TTextEncoding::ShiftJis:
            return "shift_jis";
        case TTextEncoding::EucJp:
            return "euc-jp";
        case TTextEncoding::Utf16Le:
            return "utf-16le";
        case TTextEncoding::Utf16Be:
            return "utf-16be";
    }
    // Reached only by a value outside the five named ones, which is reported as UTF-8.
    return "utf-8";
}

}  // namespace kalvento
