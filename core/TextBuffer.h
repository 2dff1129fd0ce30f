#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvento {

// Every reader and writer moves bytes to and from the system in blocks of at most this size.
inline constexpr std::size_t TextBufferSize = 128;

// Ctrl+Z ends every input, wherever it stands; reading at the end yields it too.
inline constexpr std::uint8_t EndMark = 0x1A;

}  // namespace kalvento
