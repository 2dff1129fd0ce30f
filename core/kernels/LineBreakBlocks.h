#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kalvento {

// The conversion looks at its input 64 bytes at a time: where the CRs and the LFs of a block are,
// one bit per byte (bit i for byte i), and copies of 64 bytes. One kernel per instruction set, all
// inline, so that the conversion's loop is compiled once per kernel around them: plain C++, SSE2
// (every x86-64), and AVX2, whose functions are compiled for AVX2 alone and run only where the
// processor has it. Each reads, and Copy64 writes, all 64 bytes: the buffers have the room.
struct TBreakMasks {
    std::uint64_t Cr;
    std::uint64_t Lf;
};

namespace swar {

// Bit i set where byte i of the word (in memory order) equals the byte, eight bytes in a word of
// plain arithmetic: a byte's high bit marks a zero after the exclusive or, and one multiplication
// gathers the eight marks into the top byte.
inline std::uint64_t EqualBytes(std::uint64_t word, std::uint8_t byte) noexcept {
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t difference = word ^ (0x0101010101010101u * byte);
    const std::uint64_t nonzero = ((difference & Low7) + Low7) | difference;
    const std::uint64_t zero = ~nonzero & ~Low7;
    return (zero >> 7) * 0x0102040810204080u >> 56;
}

}  // namespace swar

struct TScalarBlocks {
    static TBreakMasks Breaks(const std::uint8_t* block) noexcept {
        TBreakMasks masks{0, 0};
        if constexpr (std::endian::native == std::endian::little) {
            for (int word = 0; word < 8; ++word) {
                std::uint64_t bytes;
                std::memcpy(&bytes, block + 8 * word, sizeof bytes);
                masks.Cr |= swar::EqualBytes(bytes, 0x0D) << (8 * word);
                masks.Lf |= swar::EqualBytes(bytes, 0x0A) << (8 * word);
            }
        } else {
            for (int i = 0; i < 64; ++i) {
                masks.Cr |= std::uint64_t{block[i] == 0x0D} << i;
                masks.Lf |= std::uint64_t{block[i] == 0x0A} << i;
            }
        }
        return masks;
    }
    static void Copy64(std::uint8_t* to, const std::uint8_t* from) noexcept {
        std::memcpy(to, from, 64);
    }
};

#if defined(__x86_64__)

struct TSse2Blocks {
    static TBreakMasks Breaks(const std::uint8_t* block) noexcept {
        const __m128i cr = _mm_set1_epi8(0x0D);
        const __m128i lf = _mm_set1_epi8(0x0A);
        TBreakMasks masks{0, 0};
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
            masks.Cr |= std::uint64_t{static_cast<std::uint16_t>(
                            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))}
                        << (16 * part);
            masks.Lf |= std::uint64_t{static_cast<std::uint16_t>(
                            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))}
                        << (16 * part);
        }
        return masks;
    }
    static void Copy64(std::uint8_t* to, const std::uint8_t* from) noexcept {
        for (int part = 0; part < 4; ++part) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * part),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part)));
        }
    }
};

struct TAvx2Blocks {
    __attribute__((target("avx2"))) static TBreakMasks Breaks(const std::uint8_t* block) noexcept {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
        const auto equal = [](__m256i bytes, char byte) __attribute__((target("avx2"))) {
            return std::uint64_t{static_cast<std::uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(byte))))};
        };
        return {equal(low, 0x0D) | equal(high, 0x0D) << 32, equal(low, 0x0A) | equal(high, 0x0A)
                                                                                   << 32};
    }
    __attribute__((target("avx2"))) static void Copy64(std::uint8_t* to,
                                                       const std::uint8_t* from) noexcept {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32)));
    }
};

#endif

}  // namespace kalvento
