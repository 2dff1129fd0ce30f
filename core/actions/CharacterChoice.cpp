/*
 * Chooses the character set a copy folds by. A plain file's text, from the offset to its end, is
 * fed through LookAtTextFrom into a TEncodingScan: UTF-8 is tried first, and Shift-JIS only when
 * UTF-8 is invalid. The scan that decided is returned with the set, so its count of invalid bytes
 * can be reused. A stream is judged by its first block alone.
 */
#include "core/actions/CharacterChoice.h"

#include <span>

#include "core/file/TextAhead.h"

namespace kalvento {

namespace {

TEncodingScan ScanWhole(int file, std::int64_t offset, TCharacterSet set) {
    TEncodingScan scan(set);
    LookAtTextFrom(offset, file,
                   [&](const std::uint8_t* data, std::size_t size) { scan.Look(data, size); });
    scan.Finish();
    return scan;
}

}  // namespace

TFoldingCharacters ChooseFoldingCharactersBeyondUtf8(int file, std::int64_t offset,
                                                     TCharacterSet given, TEncodingScan utf8) {
    TEncodingScan shiftJis = ScanWhole(file, offset, TCharacterSet::ShiftJis);
    if (shiftJis.Valid(TCharacterSet::ShiftJis)) {
        return {TCharacterSet::ShiftJis, shiftJis};
    }
    // Neither set is valid: the given set stays, paired with the Shift-JIS scan when that is the
    // given set, else with the UTF-8 scan.
    return {given, given == TCharacterSet::ShiftJis ? shiftJis : utf8};
}

TFoldingCharacters ChooseFoldingCharactersOfText(int file, std::int64_t offset,
                                                 TCharacterSet given) {
    TEncodingScan utf8 = ScanWhole(file, offset, TCharacterSet::Utf8);
    if (utf8.Valid(TCharacterSet::Utf8)) {
        return {TCharacterSet::Utf8, utf8};
    }
    return ChooseFoldingCharactersBeyondUtf8(file, offset, given, std::move(utf8));
}

TFoldingCharacters ChooseFoldingCharacters(TTextFileReader& reader,
                                           std::optional<TCharacterSet> given, bool find) {
    if (!given || !find) {
        return {given, std::nullopt};
    }
    if (reader.Identity().Kind() == TFileIdentity::TKind::Plain) {
        return ChooseFoldingCharactersOfText(reader.Descriptor(), reader.TextOffset(), *given);
    }
    TEncodingScan first;
    const std::span<const std::uint8_t> block = reader.PeekRun();
    first.Look(block.data(), block.size());
    // Only an empty block finishes the scan; a non-empty one is left unfinished, as more of the
    // stream may follow it.
    if (block.empty()) {
        first.Finish();
    }
    return {ChooseCharacterSet(first, *given), std::nullopt};
}

}  // namespace kalvento
