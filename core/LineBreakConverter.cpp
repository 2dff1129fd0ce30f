#include "LineBreakConverter.h"

namespace kalvento {

TLineBreakConverter::TLineBreakConverter(TLineBreakStyle style) noexcept : FBreak{{}, 0} {
    for (const char byte : LineBreakSequence(style)) {
        FBreak.Bytes[FBreak.Size++] = static_cast<std::uint8_t>(byte);
    }
}

}  // namespace kalvento
