#include "core/replace/TextCheck.h"

#include <algorithm>
#include <cstring>

namespace kalvento {

void TTextCheck::Look(const std::uint8_t* data, std::size_t size) noexcept {
    const std::size_t start = std::min(size, sizeof FStart - FStartSize);
    std::memcpy(FStart + FStartSize, data, start);
    FStartSize += start;
    FNul = FNul || std::memchr(data, 0, size) != nullptr;
}

std::optional<TLeftAlone> TTextCheck::Reason(bool atEnd) const noexcept {
    const auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
        return FStartSize >= mark.size() && std::equal(mark.begin(), mark.end(), FStart);
    };
    // FF FE begins both little-endian marks: wait for the two bytes that tell them apart.
    if (startsWith({0xFF, 0xFE, 0x00, 0x00}) || startsWith({0x00, 0x00, 0xFE, 0xFF})) {
        return TLeftAlone::Utf32;
    }
    if (startsWith({0xFE, 0xFF}) ||
        (startsWith({0xFF, 0xFE}) && (FStartSize == sizeof FStart || atEnd))) {
        return TLeftAlone::Utf16;
    }
    if (FNul && (FStartSize == sizeof FStart || atEnd)) {
        return TLeftAlone::NulBytes;
    }
    return std::nullopt;
}

}  // namespace kalvento
