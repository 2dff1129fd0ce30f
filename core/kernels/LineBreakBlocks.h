#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/kernels/Kernels.h"
#include "core/text/CharacterColumns.h"
#include "core/text/MemoryWords.h"

#if defined(KALVENTO_X86_KERNELS)
#include <immintrin.h>
#endif

namespace kalvento {

// The conversion looks at its input 64 bytes at a time: where the CRs, the LFs and the bytes that
// are no ASCII of a block are, one bit per byte (bit i for byte i), and copies of 64 bytes. One
// kernel per instruction set, all inline, so that the conversion's loop is compiled once per
// kernel around them: plain C++, SSE2 (every x86-64), and AVX2, whose functions are compiled for
// AVX2 alone and run only where the processor has it. Each reads, and Copy64 writes, all 64
// bytes: the buffers have the room. A mask that a loop does not use costs it nothing.
//
// By columns, AsciiRun tells how many of the next bytes are ASCII but CR and LF, a word or a
// vector at a time (up to 8, 16 or 32 of them: the kernel's AsciiStep); and WideRun how many of
// the next bytes, up to 30, are three-byte UTF-8 characters whose lead byte begins only
// characters of two columns (the CJK ideographs, Hangul; the table says which): a run of them
// needs no look at each. Each reads 32 bytes at most.
struct TBreakMasks {
    std::uint64_t Cr;
    std::uint64_t Lf;
    std::uint64_t NonAscii;
};

// Whether the byte leads only three-byte characters of two columns.
constexpr bool IsWideThreeByteLead(std::uint8_t byte) noexcept {
    return (byte & 0xF0) == 0xE0 && (column_table::WideThreeByteLeads >> (byte & 0x0F) & 1) != 0;
}

// The most bytes a WideRun takes, and where the leads and the continuation bytes of such a run
// stand.
inline constexpr std::size_t LongestWideRun = 30;
inline constexpr std::uint32_t WideRunLeads = 0x09249249;
inline constexpr std::uint32_t WideRunContinuations = 0x36DB6DB6;

// The length of the run, from the masks of the leads and the continuation bytes of 32: the whole
// characters before the first byte that is not where a run has it.
constexpr std::size_t WideRunLength(std::uint32_t leads, std::uint32_t continuations) noexcept {
    const std::uint32_t wrong = (leads ^ WideRunLeads) | (continuations ^ WideRunContinuations);
    return static_cast<std::size_t>(std::countr_zero(wrong | 1u << LongestWideRun)) / 3 * 3;
}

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

// The high bits of the eight bytes, gathered the same way.
inline std::uint64_t HighBits(std::uint64_t word) noexcept {
    return (word >> 7 & 0x0101010101010101u) * 0x0102040810204080u >> 56;
}

}  // namespace swar

// Plain C++: eight bytes at a time in a word, in memory order on either byte order
// (core/text/MemoryWords.h); Order is there for the tests, which run the other order's path too.
template <std::endian Order = std::endian::native>
struct TWordBlocks {
    static constexpr TKernel Kernel = TKernel::Scalar;
    static TBreakMasks Breaks(const std::uint8_t* block) noexcept {
        TBreakMasks masks{0, 0, 0};
        for (int word = 0; word < 8; ++word) {
            const std::uint64_t bytes = LoadWord<Order>(block + 8 * word);
            masks.Cr |= swar::EqualBytes(bytes, 0x0D) << (8 * word);
            masks.Lf |= swar::EqualBytes(bytes, 0x0A) << (8 * word);
            masks.NonAscii |= swar::HighBits(bytes) << (8 * word);
        }
        return masks;
    }
    static void Copy64(std::uint8_t* to, const std::uint8_t* from) noexcept {
        std::memcpy(to, from, 64);
    }
    static constexpr std::size_t AsciiStep = 8;
    static std::size_t AsciiRun(const std::uint8_t* from) noexcept {
        const std::uint64_t bytes = LoadWord<Order>(from);
        const std::uint64_t ends = swar::EqualBytes(bytes, 0x0D) | swar::EqualBytes(bytes, 0x0A) |
                                   swar::HighBits(bytes) | std::uint64_t{1} << AsciiStep;
        return static_cast<std::size_t>(std::countr_zero(ends));
    }
    static std::size_t WideRun(const std::uint8_t* from) noexcept {
        std::size_t length = 0;
        while (length < LongestWideRun && IsWideThreeByteLead(from[length]) &&
               (from[length + 1] & 0xC0) == 0x80 && (from[length + 2] & 0xC0) == 0x80) {
            length += 3;
        }
        return length;
    }
};

using TScalarBlocks = TWordBlocks<>;

#if defined(KALVENTO_X86_KERNELS)

namespace sse2 {

// The runs of consecutive wide lead bytes in the table, as ranges of bytes.
struct TLeadRange {
    int First;
    int Last;
};
constexpr std::size_t WideLeadRangeCount() noexcept {
    std::size_t count = 0;
    for (int low = 0; low < 16; ++low) {
        const bool wide = (column_table::WideThreeByteLeads >> low & 1) != 0;
        const bool wideBefore = low > 0 && (column_table::WideThreeByteLeads >> (low - 1) & 1) != 0;
        count += wide && !wideBefore ? 1 : 0;
    }
    return count;
}
inline constexpr auto WideLeadRanges = [] {
    std::array<TLeadRange, WideLeadRangeCount()> ranges{};
    std::size_t count = 0;
    for (int low = 0; low < 16; ++low) {
        if ((column_table::WideThreeByteLeads >> low & 1) == 0) {
            continue;
        }
        if (count > 0 && ranges[count - 1].Last == 0xE0 + low - 1) {
            ranges[count - 1].Last = 0xE0 + low;
        } else {
            ranges[count++] = {0xE0 + low, 0xE0 + low};
        }
    }
    return ranges;
}();

}  // namespace sse2

struct TSse2Blocks {
    static constexpr TKernel Kernel = TKernel::Sse2;
    static TBreakMasks Breaks(const std::uint8_t* block) noexcept {
        const __m128i cr = _mm_set1_epi8(0x0D);
        const __m128i lf = _mm_set1_epi8(0x0A);
        TBreakMasks masks{0, 0, 0};
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
            const auto mask = [&](__m128i marks) {
                return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(marks))}
                       << (16 * part);
            };
            masks.Cr |= mask(_mm_cmpeq_epi8(bytes, cr));
            masks.Lf |= mask(_mm_cmpeq_epi8(bytes, lf));
            masks.NonAscii |= mask(bytes);
        }
        return masks;
    }
    static void Copy64(std::uint8_t* to, const std::uint8_t* from) noexcept {
        for (int part = 0; part < 4; ++part) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * part),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part)));
        }
    }
    static constexpr std::size_t AsciiStep = 16;
    static std::size_t AsciiRun(const std::uint8_t* from) noexcept {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x0D)),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x0A)));
        const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(breaks, bytes)));
        return static_cast<std::size_t>(std::countr_zero(ends | 1u << AsciiStep));
    }
    // SSE2 has no byte shuffle to look the leads up: they are tested by the ranges of the table's
    // lead bytes, each by an unsigned minimum and maximum.
    static std::size_t WideRun(const std::uint8_t* from) noexcept {
        const auto inRange = [](__m128i bytes, int first, int last) {
            const __m128i clamped =
                _mm_min_epu8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(first))),
                             _mm_set1_epi8(static_cast<char>(last)));
            return _mm_cmpeq_epi8(clamped, bytes);
        };
        std::uint32_t leads = 0;
        std::uint32_t continuations = 0;
        for (int part = 0; part < 2; ++part) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
            __m128i lead = _mm_setzero_si128();
            for (const sse2::TLeadRange range : sse2::WideLeadRanges) {
                lead = _mm_or_si128(lead, inRange(bytes, range.First, range.Last));
            }
            leads |= static_cast<std::uint32_t>(_mm_movemask_epi8(lead)) << (16 * part);
            continuations |=
                static_cast<std::uint32_t>(_mm_movemask_epi8(inRange(bytes, 0x80, 0xBF)))
                << (16 * part);
        }
        return WideRunLength(leads, continuations);
    }
};

namespace avx2 {

// A byte of the look-up table of wide leads, by the lead's low half.
constexpr std::uint8_t LeadMark(int low) noexcept {
    return (column_table::WideThreeByteLeads >> low & 1) != 0 ? 0xFF : 0;
}

}  // namespace avx2

struct TAvx2Blocks {
    static constexpr TKernel Kernel = TKernel::Avx2;
    __attribute__((target("avx2"))) static TBreakMasks Breaks(const std::uint8_t* block) noexcept {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
        const auto mask = [](__m256i lowMarks, __m256i highMarks) __attribute__((target("avx2"))) {
            return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lowMarks))} |
                   std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(highMarks))} << 32;
        };
        const __m256i cr = _mm256_set1_epi8(0x0D);
        const __m256i lf = _mm256_set1_epi8(0x0A);
        return {mask(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)),
                mask(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf)), mask(low, high)};
    }
    __attribute__((target("avx2"))) static void Copy64(std::uint8_t* to,
                                                       const std::uint8_t* from) noexcept {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32)));
    }
    static constexpr std::size_t AsciiStep = 32;
    __attribute__((target("avx2"))) static std::size_t AsciiRun(const std::uint8_t* from) noexcept {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i breaks = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(0x0D)),
                                               _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(0x0A)));
        const auto ends =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(breaks, bytes)));
        return static_cast<std::size_t>(
            std::countr_zero(std::uint64_t{ends} | std::uint64_t{1} << AsciiStep));
    }
    // The leads by a look-up of their low half among the table's sixteen lead bytes.
    __attribute__((target("avx2"))) static std::size_t WideRun(const std::uint8_t* from) noexcept {
        alignas(16) static constexpr std::uint8_t Leads[16] = {
            avx2::LeadMark(0),  avx2::LeadMark(1),  avx2::LeadMark(2),  avx2::LeadMark(3),
            avx2::LeadMark(4),  avx2::LeadMark(5),  avx2::LeadMark(6),  avx2::LeadMark(7),
            avx2::LeadMark(8),  avx2::LeadMark(9),  avx2::LeadMark(10), avx2::LeadMark(11),
            avx2::LeadMark(12), avx2::LeadMark(13), avx2::LeadMark(14), avx2::LeadMark(15)};
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i table =
            _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(Leads)));
        const __m256i threeByte =
            _mm256_cmpeq_epi8(_mm256_and_si256(bytes, _mm256_set1_epi8(static_cast<char>(0xF0))),
                              _mm256_set1_epi8(static_cast<char>(0xE0)));
        const __m256i lead = _mm256_and_si256(
            threeByte, _mm256_shuffle_epi8(table, _mm256_and_si256(bytes, _mm256_set1_epi8(0x0F))));
        // 0x80 to 0xBF are the signed bytes below 0xC0.
        const __m256i continuation =
            _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xC0)), bytes);
        return WideRunLength(static_cast<std::uint32_t>(_mm256_movemask_epi8(lead)),
                             static_cast<std::uint32_t>(_mm256_movemask_epi8(continuation)));
    }
};

#endif

// The blocks of every kernel of this build, in the order of the kernel table.
template <class... TBlocks>
struct TBlockKernelList {};
#if defined(KALVENTO_X86_KERNELS)
using TBlockKernels = TBlockKernelList<TScalarBlocks, TSse2Blocks, TAvx2Blocks>;
#else
using TBlockKernels = TBlockKernelList<TScalarBlocks>;
#endif

// run(std::type_identity<TBlocks>{}) with the blocks of the kernel, or the plainest ones where
// the kernel has none: the conversion's loop, compiled once per kernel, chosen once per run.
template <class TRun, class TPlainest, class... TOthers>
auto RunWithBlocks([[maybe_unused]] TKernel kernel, TRun&& run,
                   TBlockKernelList<TPlainest, TOthers...>) {
    decltype(run(std::type_identity<TPlainest>{})) result{};
    const bool ran =
        ((kernel == TOthers::Kernel && (result = run(std::type_identity<TOthers>{}), true)) || ...);
    return ran ? result : run(std::type_identity<TPlainest>{});
}
template <class TRun>
auto RunWithBlocks(TKernel kernel, TRun&& run) {
    return RunWithBlocks(kernel, run, TBlockKernels{});
}

}  // namespace kalvento
