/*
 * Builds the chosen break twice from the style's sequence, packed for ConvertByte and as raw bytes
 * for ConvertRun, and picks the fold: plain bytes without a character set, else UTF-8 or Shift
 * JIS.
 */
#include "core/LineBreakConverter.h"

namespace kalvento {

TLineBreakConverter::TLineBreakConverter(TLineBreakStyle style,
                                         std::optional<TCharacterSet> wholeCharacters) noexcept
    : FFold(!wholeCharacters                         ? TFold::Bytes
            : wholeCharacters == TCharacterSet::Utf8 ? TFold::Utf8
                                                     : TFold::ShiftJis) {
    for (const char byte : LineBreakSequence(style)) {
        FBreak = FBreak.Plus(static_cast<std::uint8_t>(byte));
        FBreakBytes[FBreakSize++] = static_cast<std::uint8_t>(byte);
    }
}

}  // namespace kalvento
