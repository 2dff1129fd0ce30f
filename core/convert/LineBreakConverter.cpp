#include "core/convert/LineBreakConverter.h"

namespace kalvento {

namespace {

// The width of no fold: past the end of any text.
constexpr std::int64_t Unfolded = std::int64_t{1} << 62;

}  // namespace

TLineBreakConverter::TLineBreakConverter(TLineBreakStyle style,
                                         std::optional<TCharacterSet> wholeCharacters, bool columns,
                                         int foldWidth, TKernel kernel) noexcept
    // In Shift-JIS a character takes as many columns as it has bytes.
    : FFoldWidth(std::clamp(foldWidth, NoFold, LargestFoldWidth)),
      FWidth(FFoldWidth == NoFold ? Unfolded : FFoldWidth),
      FFold(!wholeCharacters                         ? TFold::Bytes
            : wholeCharacters == TCharacterSet::Utf8 ? (columns ? TFold::Utf8Columns : TFold::Utf8)
                                                     : TFold::ShiftJis),
      FKernel(KernelSupported(kernel) ? kernel : TKernel::Scalar),
      FMarkPending(wholeCharacters == TCharacterSet::Utf8) {
    for (const char byte : LineBreakSequence(style)) {
        FBreakBytes[FBreakSize++] = static_cast<std::uint8_t>(byte);
    }
}

}  // namespace kalvento
