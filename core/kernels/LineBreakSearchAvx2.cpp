// The AVX2 kernel of the search: compiled for AVX2 alone, so the rest of the program stays
// baseline x86-64 and runs on any of them.

#include "core/kernels/LineBreakSearch.h"

#if defined(KALVENTO_X86_KERNELS)

#include <immintrin.h>

namespace kalvento {

__attribute__((target("avx2"))) const std::uint8_t* FindLineBreakAvx2(
    const std::uint8_t* begin, const std::uint8_t* end) noexcept {
    for (; begin < end; begin += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(begin));
        const auto found = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(0x0D)),
                            _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(0x0A)))));
        if (found != 0) {
            const std::uint8_t* const lineBreak = begin + __builtin_ctz(found);
            return lineBreak < end ? lineBreak : end;
        }
    }
    return end;
}

}  // namespace kalvento

#endif
