#include "core/convert/GitTextGuess.h"

#include <cstring>

namespace kalvento {

namespace {

constexpr std::uint64_t Ones = 0x0101010101010101ull;
constexpr std::uint64_t Highs = 0x8080808080808080ull;

// Whether any of the eight bytes is a control byte (below 0x20) or DEL: most words of a text
// hold none, and then all eight are printable.
bool HoldsControlBytes(std::uint64_t word) noexcept {
    const std::uint64_t below = (word - 0x20 * Ones) & ~word & Highs;
    const std::uint64_t del = word ^ (0x7F * Ones);
    return (below | ((del - Ones) & ~del & Highs)) != 0;
}

}  // namespace

void TGitTextGuess::Look(const std::uint8_t* data, std::size_t size) noexcept {
    const auto lookAt = [&](std::uint8_t byte) {
        if (FAfterCr && byte != '\n') {
            FLoneCr = true;
        }
        FAfterCr = byte == '\r';
        if (byte == '\r' || byte == '\n') {
            return;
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
    };
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if (!FAfterCr && !HoldsControlBytes(word)) {
            FPrintable += 8;
            continue;
        }
        for (std::size_t j = 0; j < 8; ++j) {
            lookAt(data[i + j]);
        }
    }
    for (; i < size; ++i) {
        lookAt(data[i]);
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
