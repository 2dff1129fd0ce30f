#include "core/convert/LineBreakConverter.h"

namespace kalvento {

TLineBreakConverter::TLineBreakConverter(TLineBreakStyle style,
                                         std::optional<TCharacterSet> wholeCharacters, bool columns,
                                         TKernel kernel) noexcept
    // In Shift-JIS a character takes as many columns as it has bytes.
    : FFold(!wholeCharacters                         ? TFold::Bytes
            : wholeCharacters == TCharacterSet::Utf8 ? (columns ? TFold::Utf8Columns : TFold::Utf8)
                                                     : TFold::ShiftJis),
      FKernel(KernelSupported(kernel) ? kernel : TKernel::Scalar),
      FMarkPending(wholeCharacters == TCharacterSet::Utf8) {
    for (const char byte : LineBreakSequence(style)) {
        FBreakBytes[FBreakSize++] = static_cast<std::uint8_t>(byte);
    }
}

}  // namespace kalvento
