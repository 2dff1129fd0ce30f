#pragma once

// The SSE2 kernel of the search in core/kernels/LineBreakSearch.h: sixteen bytes at a time. Every
// x86-64 has SSE2, so it is inline, as the scalar kernel is.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace kalvento {

inline const std::uint8_t* FindLineBreakSse2(const std::uint8_t* begin,
                                             const std::uint8_t* end) noexcept {
    for (; begin < end; begin += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
        const int found =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x0D)),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x0A))));
        if (found != 0) {
            const std::uint8_t* const lineBreak =
                begin + __builtin_ctz(static_cast<unsigned>(found));
            return lineBreak < end ? lineBreak : end;
        }
    }
    return end;
}

}  // namespace kalvento
