#include "core/convert/GitTextGuess.h"

namespace kalvento {

void TGitTextGuess::Look(const std::uint8_t* data, std::size_t size) noexcept {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        if (FAfterCr && byte != '\n') {
            FLoneCr = true;
        }
        FAfterCr = byte == '\r';
        if (byte == '\r' || byte == '\n') {
            continue;
        }
        if (byte == 0x7F) {
            ++FNonPrintable;
        } else if (byte < 0x20) {
            if (byte == '\b' || byte == '\t' || byte == 0x1B || byte == 0x0C) {
                ++FPrintable;
            } else {
                FNul = FNul || byte == 0;
                ++FNonPrintable;
            }
        } else {
            ++FPrintable;
        }
    }
    if (size > 0) {
        FEndsWithEndMark = data[size - 1] == 0x1A;
    }
}

bool TGitTextGuess::Binary() const noexcept {
    // A CR that ends the text is alone too.
    const std::int64_t nonPrintable = FNonPrintable - (FEndsWithEndMark ? 1 : 0);
    return FLoneCr || FAfterCr || FNul || (FPrintable >> 7) < nonPrintable;
}

}  // namespace kalvento
