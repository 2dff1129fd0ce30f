#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/TextBuffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvento {

// Copies the bytes from `from` up to the first CR or LF among the next `most` bytes, and says
// how many that were: sixteen bytes at a time with SSE2, which every x86-64 has, searching and
// copying in one pass. It may read up to ScanSlack - 1 bytes behind the `most` bytes, and write
// as many behind the copied ones; both must be there.
inline std::size_t CopyUpToLineBreak(const std::uint8_t* from, std::uint8_t* to,
                                     std::size_t most) noexcept {
#if defined(__SSE2__)
    const __m128i carriageReturn = _mm_set1_epi8(0x0D);
    const __m128i lineFeed = _mm_set1_epi8(0x0A);
    for (std::size_t copied = 0;; copied += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + copied));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + copied), bytes);
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, lineFeed)));
        if (found != 0) {
            const std::size_t length =
                copied + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
            return length < most ? length : most;
        }
        if (copied + 16 >= most) {
            return most;
        }
    }
#else
    std::size_t length = 0;
    while (length < most && from[length] != 0x0D && from[length] != 0x0A) {
        ++length;
    }
    std::memcpy(to, from, length);
    return length;
#endif
}

// How many of the next `most` bytes are ASCII but CR and LF. It may read up to ScanSlack - 1
// bytes behind them.
inline std::size_t AsciiRunLength(const std::uint8_t* from, std::size_t most) noexcept {
#if defined(__SSE2__)
    const __m128i carriageReturn = _mm_set1_epi8(0x0D);
    const __m128i lineFeed = _mm_set1_epi8(0x0A);
    for (std::size_t length = 0;; length += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + length));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn),
                                                         _mm_cmpeq_epi8(bytes, lineFeed))) |
                          _mm_movemask_epi8(bytes);
        if (found != 0) {
            const std::size_t run =
                length + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
            return run < most ? run : most;
        }
        if (length + 16 >= most) {
            return most;
        }
    }
#else
    std::size_t length = 0;
    while (length < most && from[length] < 0x80 && from[length] != 0x0D && from[length] != 0x0A) {
        ++length;
    }
    return length;
#endif
}

// As CopyUpToLineBreak, stopping at a byte that is no ASCII too.
inline std::size_t CopyAsciiUpToLineBreak(const std::uint8_t* from, std::uint8_t* to,
                                          std::size_t most) noexcept {
#if defined(__SSE2__)
    const __m128i carriageReturn = _mm_set1_epi8(0x0D);
    const __m128i lineFeed = _mm_set1_epi8(0x0A);
    for (std::size_t copied = 0;; copied += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + copied));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + copied), bytes);
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn),
                                                         _mm_cmpeq_epi8(bytes, lineFeed))) |
                          _mm_movemask_epi8(bytes);  // the high bit of every byte that is no ASCII
        if (found != 0) {
            const std::size_t length =
                copied + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
            return length < most ? length : most;
        }
        if (copied + 16 >= most) {
            return most;
        }
    }
#else
    std::size_t length = 0;
    while (length < most && from[length] < 0x80 && from[length] != 0x0D && from[length] != 0x0A) {
        ++length;
    }
    std::memcpy(to, from, length);
    return length;
#endif
}

// The first CR or LF in [begin, end), or end when there is none, sixteen bytes at a time. Like
// CopyUpToLineBreak, it may read up to ScanSlack - 1 bytes behind end.
inline const std::uint8_t* FindLineBreak(const std::uint8_t* begin,
                                         const std::uint8_t* end) noexcept {
#if defined(__SSE2__)
    const __m128i carriageReturn = _mm_set1_epi8(0x0D);
    const __m128i lineFeed = _mm_set1_epi8(0x0A);
    for (; begin < end; begin += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, lineFeed)));
        if (found != 0) {
            const std::uint8_t* const lineBreak =
                begin + __builtin_ctz(static_cast<unsigned>(found));
            return lineBreak < end ? lineBreak : end;
        }
    }
    return end;
#else
    while (begin != end && *begin != 0x0D && *begin != 0x0A) {
        ++begin;
    }
    return begin;
#endif
}

}  // namespace kalvento
