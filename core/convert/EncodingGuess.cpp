#include "core/convert/EncodingGuess.h"

#include <algorithm>
#include <cstring>

namespace kalvento {

TEncodingGuess::TEncodingGuess(bool readUtf8, bool readJapanese, bool stopAtFault)
    : FStopAtFault(stopAtFault) {
    if (readUtf8) {
        FUtf8.emplace(TTextEncoding::Utf8, TCharacterSet::Utf8);
    }
    if (readJapanese) {
        FShiftJis.emplace(TTextEncoding::ShiftJis, TCharacterSet::Utf8);
        FEucJp.emplace(TTextEncoding::EucJp, TCharacterSet::Utf8);
    }
    for (std::optional<TTranscoder>* reading : {&FUtf8, &FShiftJis, &FEucJp}) {
        if (*reading) {
            (*reading)->ReadOnly();
        }
    }
}

bool TEncodingGuess::EveryReadingFaults() const noexcept {
    for (const std::optional<TTranscoder>* reading : {&FUtf8, &FShiftJis, &FEucJp}) {
        if (*reading && (*reading)->Faults() == 0) {
            return false;
        }
    }
    return true;
}

void TEncodingGuess::Read(std::optional<TTranscoder>& reading, const std::uint8_t* data,
                          std::size_t size) {
    if (!reading || (FStopAtFault && reading->Faults() > 0)) {
        return;
    }
    reading->Convert(data, size, nullptr);
}

void TEncodingGuess::Look(const std::uint8_t* data, std::size_t size) {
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
    for (std::size_t i = 0; i < size && FAscii; ++i) {
        FAscii = data[i] < 0x80;
    }
    Read(FUtf8, data, size);
    Read(FShiftJis, data, size);
    Read(FEucJp, data, size);
}

void TEncodingGuess::Finish() {
    for (std::optional<TTranscoder>* reading : {&FUtf8, &FShiftJis, &FEucJp}) {
        if (*reading) {
            (*reading)->Finish(nullptr);
        }
    }
}

std::int64_t TEncodingGuess::Faults(TTextEncoding encoding) const noexcept {
    const std::optional<TTranscoder>& reading = encoding == TTextEncoding::Utf8       ? FUtf8
                                                : encoding == TTextEncoding::ShiftJis ? FShiftJis
                                                                                      : FEucJp;
    return reading ? reading->Faults() : 0;
}

std::int64_t TEncodingGuess::Unusual(TTextEncoding encoding) const noexcept {
    const std::optional<TTranscoder>& reading =
        encoding == TTextEncoding::ShiftJis ? FShiftJis : FEucJp;
    return reading ? reading->Unusual() : 0;
}

TTextEncoding ChooseEncoding(const TEncodingGuess& utf8, const TEncodingGuess& japanese) noexcept {
    if (utf8.Marked()) {
        return *utf8.Marked();
    }
    const std::int64_t utf8Faults = utf8.Faults(TTextEncoding::Utf8);
    if (utf8Faults == 0) {
        return TTextEncoding::Utf8;
    }
    const std::int64_t shiftJis = japanese.Faults(TTextEncoding::ShiftJis);
    const std::int64_t eucJp = japanese.Faults(TTextEncoding::EucJp);
    if (shiftJis == 0 && eucJp == 0) {
        return japanese.Unusual(TTextEncoding::EucJp) < japanese.Unusual(TTextEncoding::ShiftJis)
                   ? TTextEncoding::EucJp
                   : TTextEncoding::ShiftJis;
    }
    if (utf8Faults <= shiftJis && utf8Faults <= eucJp) {
        return TTextEncoding::Utf8;
    }
    return shiftJis <= eucJp ? TTextEncoding::ShiftJis : TTextEncoding::EucJp;
}

bool ReadsWithoutFault(const TEncodingGuess& utf8, const TEncodingGuess& japanese,
                       TTextEncoding encoding) noexcept {
    switch (encoding) {
        case TTextEncoding::Utf8:
            return utf8.Faults(encoding) == 0;
        case TTextEncoding::ShiftJis:
        case TTextEncoding::EucJp:
            return japanese.Faults(encoding) == 0;
        case TTextEncoding::Utf16Le:
        case TTextEncoding::Utf16Be:
            return true;
    }
    return false;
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
    return "utf-8";
}

}  // namespace kalvento
