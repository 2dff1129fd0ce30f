#pragma once

// The SSE2 kernel of the searches in core/kernels/LineBreakSearch.h: sixteen bytes at a time. Every
// x86-64 has SSE2, so it is inline, as the scalar kernel is.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace kalvento {

namespace sse2 {

// The bytes of sixteen that stop a search: CR, LF, and with `ascii` every byte that is no ASCII.
inline int Stops(__m128i bytes, bool ascii) noexcept {
    const int breaks = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x0D)),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x0A))));
    return ascii ? breaks | _mm_movemask_epi8(bytes) : breaks;
}

// The ASCII bytes but CR and LF among the next `most`, sixteen at a time.
inline std::size_t AsciiRun(const std::uint8_t* from, std::size_t most) noexcept {
    for (std::size_t done = 0;; done += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done));
        if (const int found = Stops(bytes, true); found != 0) {
            const std::size_t length =
                done + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
            return length < most ? length : most;
        }
        if (done + 16 >= most) {
            return most;
        }
    }
}

}  // namespace sse2

inline std::size_t AsciiRunLengthSse2(const std::uint8_t* from, std::size_t most) noexcept {
    return sse2::AsciiRun(from, most);
}

inline const std::uint8_t* FindLineBreakSse2(const std::uint8_t* begin,
                                             const std::uint8_t* end) noexcept {
    for (; begin < end; begin += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
        if (const int found = sse2::Stops(bytes, false); found != 0) {
            const std::uint8_t* const lineBreak =
                begin + __builtin_ctz(static_cast<unsigned>(found));
            return lineBreak < end ? lineBreak : end;
        }
    }
    return end;
}

}  // namespace kalvento
