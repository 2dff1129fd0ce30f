#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/Kernels.h"

namespace kalvento {

// Whether the bytes are valid UTF-8 throughout, every character complete: the question an
// encoding scan asks of most of a text before it counts bytes of no character one by one. One
// kernel per instruction set: plain C++; SSE2, which skips ASCII sixteen bytes at a time; AVX2,
// which checks thirty-two bytes at a time by the nibble look-up tables of Keiser and Lemire's
// validation.
bool IsValidUtf8Scalar(const std::uint8_t* data, std::size_t size) noexcept;
#if defined(KALVENTO_X86_KERNELS)
bool IsValidUtf8Sse2(const std::uint8_t* data, std::size_t size) noexcept;
bool IsValidUtf8Avx2(const std::uint8_t* data, std::size_t size) noexcept;
#endif

inline bool IsValidUtf8(TKernel kernel, const std::uint8_t* data, std::size_t size) noexcept {
    return KernelEntry(kernel).IsValidUtf8(data, size);
}

}  // namespace kalvento
