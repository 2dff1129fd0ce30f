#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvento {

// Every reader and writer moves bytes to and from the system in blocks of at most this size.
inline constexpr std::size_t TextBufferSize = 128;

// Where the buffers start: the system copies a block fastest when it starts on a cache line and
// lies within one page, and a block placed wherever the stack puts it can run up to a quarter
// slower. 256 divides the page size and exceeds every buffer, so no buffer crosses a page.
inline constexpr std::size_t BlockAlignment = 256;

// Ctrl+Z ends every input, wherever it stands; reading at the end yields it too.
inline constexpr std::uint8_t EndMark = 0x1A;

}  // namespace kalvento
