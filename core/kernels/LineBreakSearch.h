#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/Kernels.h"

#if defined(KALVENTO_X86_KERNELS)
#include "core/kernels/LineBreakSearchSse2.h"
#endif

namespace kalvento {

// The search a count spends its time in, the first CR or LF in [begin, end) or end, one kernel
// per instruction set. Up to ScanSlack - 1 bytes behind end may be read; they must be there.

inline const std::uint8_t* FindLineBreakScalar(const std::uint8_t* begin,
                                               const std::uint8_t* end) noexcept {
    while (begin != end && *begin != 0x0D && *begin != 0x0A) {
        ++begin;
    }
    return begin;
}

#if defined(KALVENTO_X86_KERNELS)

// Thirty-two bytes at a time; compiled for AVX2 alone (core/kernels/LineBreakSearchAvx2.cpp) and
// called only where the processor has it.
const std::uint8_t* FindLineBreakAvx2(const std::uint8_t* begin, const std::uint8_t* end) noexcept;

#endif

// FindLineBreak of a kernel, for code that chooses once and calls it a stretch at a time.
inline TFindLineBreak FindLineBreakOf(TKernel kernel) noexcept {
    return KernelEntry(kernel).FindLineBreak;
}

}  // namespace kalvento
