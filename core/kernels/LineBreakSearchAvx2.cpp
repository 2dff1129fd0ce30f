// The AVX2 kernel of the searches: each function is compiled for AVX2 alone, so the rest of the
// program stays baseline x86-64 and runs on any of them.

#include "core/kernels/LineBreakSearch.h"

#if defined(KALVENTO_X86_KERNELS)

#include <immintrin.h>

namespace kalvento {

namespace {

__attribute__((target("avx2"))) inline unsigned Stops(__m256i bytes, bool ascii) noexcept {
    const unsigned breaks = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(0x0D)),
                                             _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(0x0A)))));
    return ascii ? breaks | static_cast<unsigned>(_mm256_movemask_epi8(bytes)) : breaks;
}

__attribute__((target("avx2"))) inline std::size_t AsciiRun(const std::uint8_t* from,
                                                            std::size_t most) noexcept {
    for (std::size_t done = 0;; done += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + done));
        if (const unsigned found = Stops(bytes, true); found != 0) {
            const std::size_t length = done + static_cast<std::size_t>(__builtin_ctz(found));
            return length < most ? length : most;
        }
        if (done + 32 >= most) {
            return most;
        }
    }
}

}  // namespace

__attribute__((target("avx2"))) std::size_t AsciiRunLengthAvx2(const std::uint8_t* from,
                                                               std::size_t most) noexcept {
    return AsciiRun(from, most);
}

__attribute__((target("avx2"))) const std::uint8_t* FindLineBreakAvx2(
    const std::uint8_t* begin, const std::uint8_t* end) noexcept {
    for (; begin < end; begin += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(begin));
        if (const unsigned found = Stops(bytes, false); found != 0) {
            const std::uint8_t* const lineBreak = begin + __builtin_ctz(found);
            return lineBreak < end ? lineBreak : end;
        }
    }
    return end;
}

}  // namespace kalvento

#endif
