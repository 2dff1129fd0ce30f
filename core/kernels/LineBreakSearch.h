#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/kernels/Kernels.h"
#include "core/text/TextBuffer.h"

#if defined(__x86_64__)
#define KALVENTO_X86_KERNELS 1
#include "core/kernels/LineBreakSearchSse2.h"
#endif

namespace kalvento {

// The searches a fold by columns and a count spend their time in, one kernel per instruction
// set. In each, `from` and `begin` may be read up to ScanSlack - 1 bytes behind the bytes
// searched; they must be there.
//
//   AsciiRunLength          how many of the next `most` bytes are ASCII but CR and LF;
//   FindLineBreak           the first CR or LF in [begin, end), or end.

inline std::size_t AsciiRunLengthScalar(const std::uint8_t* from, std::size_t most) noexcept {
    std::size_t length = 0;
    while (length < most && from[length] < 0x80 && from[length] != 0x0D && from[length] != 0x0A) {
        ++length;
    }
    return length;
}

inline const std::uint8_t* FindLineBreakScalar(const std::uint8_t* begin,
                                               const std::uint8_t* end) noexcept {
    while (begin != end && *begin != 0x0D && *begin != 0x0A) {
        ++begin;
    }
    return begin;
}

#if defined(KALVENTO_X86_KERNELS)

// Thirty-two bytes at a time; compiled for AVX2 alone (core/LineBreakSearchAvx2.cpp) and called
// only where the processor has it.
std::size_t AsciiRunLengthAvx2(const std::uint8_t* from, std::size_t most) noexcept;
const std::uint8_t* FindLineBreakAvx2(const std::uint8_t* begin, const std::uint8_t* end) noexcept;

#endif

// FindLineBreak of a kernel, for code that chooses once and calls it a stretch at a time.
using TFindLineBreak = const std::uint8_t* (*)(const std::uint8_t*, const std::uint8_t*) noexcept;
inline TFindLineBreak FindLineBreakOf(TKernel kernel) noexcept {
#if defined(KALVENTO_X86_KERNELS)
    if (kernel == TKernel::Avx2 && KernelSupported(kernel)) {
        return FindLineBreakAvx2;
    }
    if (kernel == TKernel::Sse2) {
        return FindLineBreakSse2;
    }
#endif
    (void)kernel;
    return FindLineBreakScalar;
}

// The kernels as types, for code that is compiled once per kernel: each names one kernel's
// functions, called directly.
template <auto Ascii, auto Find>
struct TSearchOf {
    static std::size_t AsciiRunLength(const std::uint8_t* from, std::size_t most) noexcept {
        return Ascii(from, most);
    }
    static const std::uint8_t* FindLineBreak(const std::uint8_t* begin,
                                             const std::uint8_t* end) noexcept {
        return Find(begin, end);
    }
};

using TScalarSearch = TSearchOf<AsciiRunLengthScalar, FindLineBreakScalar>;
#if defined(KALVENTO_X86_KERNELS)
using TSse2Search = TSearchOf<AsciiRunLengthSse2, FindLineBreakSse2>;
using TAvx2Search = TSearchOf<AsciiRunLengthAvx2, FindLineBreakAvx2>;
#endif

}  // namespace kalvento
