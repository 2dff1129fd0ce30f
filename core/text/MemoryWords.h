#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace kalvento {

// Eight bytes as one word for the searches that look at a word at a time, byte i of memory at
// bits 8i to 8i + 7 whatever the processor's byte order, so that the lowest set bit of a mask
// marks the first byte: a load, and on a big-endian processor a byte swap. Order is that of the
// processor's loads; a test gives the other one, and the bytes are then loaded as such a
// processor loads them, so that the path of either order runs on any machine.
template <std::endian Order = std::endian::native>
inline std::uint64_t LoadWord(const std::uint8_t* bytes) noexcept {
    static_assert(Order == std::endian::little || Order == std::endian::big);
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (Order != std::endian::native) {
        word = __builtin_bswap64(word);  // what a processor of that order loads
    }
    if constexpr (Order == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// The other byte order than this processor's: the one a test runs the word paths in too.
inline constexpr std::endian ForeignOrder =
    std::endian::native == std::endian::little ? std::endian::big : std::endian::little;

}  // namespace kalvento
