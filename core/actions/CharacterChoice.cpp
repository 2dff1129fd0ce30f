#include "core/actions/CharacterChoice.h"

#include <span>

#include "core/file/TextAhead.h"

namespace kalvento {

namespace {

TEncodingScan ScanWhole(int file, TCharacterSet set) {
    TEncodingScan scan(set);
    LookAheadAtText(file,
                    [&](const std::uint8_t* data, std::size_t size) { scan.Look(data, size); });
    scan.Finish();
    return scan;
}

}  // namespace

TFoldingCharacters ChooseFoldingCharacters(TTextFileReader& reader,
                                           std::optional<TCharacterSet> given, bool find) {
    if (!given || !find) {
        return {given, std::nullopt};
    }
    if (reader.Identity().Kind() == TFileIdentity::TKind::Plain) {
        TEncodingScan utf8 = ScanWhole(reader.Descriptor(), TCharacterSet::Utf8);
        if (utf8.Valid(TCharacterSet::Utf8)) {
            return {TCharacterSet::Utf8, utf8};
        }
        TEncodingScan shiftJis = ScanWhole(reader.Descriptor(), TCharacterSet::ShiftJis);
        if (shiftJis.Valid(TCharacterSet::ShiftJis)) {
            return {TCharacterSet::ShiftJis, shiftJis};
        }
        return {given, given == TCharacterSet::ShiftJis ? shiftJis : utf8};
    }
    TEncodingScan first;
    const std::span<const std::uint8_t> block = reader.PeekRun();
    first.Look(block.data(), block.size());
    if (block.empty()) {
        first.Finish();
    }
    return {ChooseCharacterSet(first, *given), std::nullopt};
}

}  // namespace kalvento
