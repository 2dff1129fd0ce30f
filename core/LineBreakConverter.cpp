#include "core/LineBreakConverter.h"

namespace kalvento {

TLineBreakConverter::TLineBreakConverter(TLineBreakStyle style) noexcept {
    for (const char byte : LineBreakSequence(style)) {
        FBreak = FBreak.Plus(static_cast<std::uint8_t>(byte));
        FBreakBytes[FBreakSize++] = static_cast<std::uint8_t>(byte);
    }
}

}  // namespace kalvento
