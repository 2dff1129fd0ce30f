// UTF-8 validation thirty-two bytes at a time, compiled for AVX2 alone. Each byte is judged with
// the byte before it by three tables of sixteen, one for each nibble, whose entries are sets of
// the faults the pair could show; a fault is real where all three agree. The bits:
//
//   TooShort    a lead byte or ASCII, then a lead byte or ASCII where a continuation belongs
//   TooLong     ASCII, then a continuation
//   TwoConts    a continuation after a continuation: right only as the third or fourth byte
//   Overlong2   C0 or C1 as a lead, Overlong3 E0 then 80-9F, Overlong4 F0 then 80-8F
//   Surrogate   ED then A0-BF
//   TooLarge    F4 then 90-BF, or F5-FF as a lead
//
// A continuation that is the third or fourth byte of a character must show TwoConts and
// nothing else; every other byte must show nothing.

#include "core/kernels/Utf8Validation.h"

#if defined(KALVENTO_X86_KERNELS)

#include <immintrin.h>

#include <cstring>

namespace kalvento {

namespace {

constexpr std::uint8_t TooShort = 1 << 0;
constexpr std::uint8_t TooLong = 1 << 1;
constexpr std::uint8_t Overlong3 = 1 << 2;
constexpr std::uint8_t TooLarge = 1 << 3;
constexpr std::uint8_t Surrogate = 1 << 4;
constexpr std::uint8_t Overlong2 = 1 << 5;
constexpr std::uint8_t TooLarge1000 = 1 << 6;  // F5-FF then 80-8F
constexpr std::uint8_t Overlong4 = 1 << 6;     // F0 then 80-8F: the same second byte
constexpr std::uint8_t TwoConts = 1 << 7;
constexpr std::uint8_t Carry = TooShort | TooLong | TwoConts;  // faults the low nibble cannot tell

__attribute__((target("avx2"))) inline __m256i Table(const std::uint8_t (&entries)[16]) noexcept {
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries));
    return _mm256_broadcastsi128_si256(half);
}

__attribute__((target("avx2"))) inline __m256i HighNibbles(__m256i bytes) noexcept {
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

// The bytes of input moved on by `count`, the last of the previous block coming in first.
template <int Count>
__attribute__((target("avx2"))) inline __m256i Previous(__m256i input, __m256i previous) noexcept {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - Count);
}

// What the check of the blocks so far knows: the faults found, the block before, and whether that
// block ended in a character still to be finished.
struct TChecked {
    __m256i Error;
    __m256i Previous;
    __m256i PreviousIncomplete;
};

__attribute__((target("avx2"))) inline void Check(const __m256i& input,
                                                  TChecked& checked) noexcept {
    __m256i& Error = checked.Error;
    __m256i& Previous = checked.Previous;
    __m256i& PreviousIncomplete = checked.PreviousIncomplete;
    {
        if (_mm256_movemask_epi8(input) == 0) {
            // ASCII: nothing to judge but a character the block before left unfinished.
            Error = _mm256_or_si256(Error, PreviousIncomplete);
            PreviousIncomplete = _mm256_setzero_si256();
            Previous = input;
            return;
        }
        static constexpr std::uint8_t FirstHigh[16] = {
            TooLong,
            TooLong,
            TooLong,
            TooLong,
            TooLong,
            TooLong,
            TooLong,
            TooLong,
            TwoConts,
            TwoConts,
            TwoConts,
            TwoConts,
            TooShort | Overlong2,
            TooShort,
            TooShort | Overlong3 | Surrogate,
            TooShort | TooLarge | TooLarge1000 | Overlong4};
        static constexpr std::uint8_t FirstLow[16] = {Carry | Overlong3 | Overlong2 | Overlong4,
                                                      Carry | Overlong2,
                                                      Carry,
                                                      Carry,
                                                      Carry | TooLarge,
                                                      Carry | TooLarge | TooLarge1000,
                                                      Carry | TooLarge | TooLarge1000,
                                                      Carry | TooLarge | TooLarge1000,
                                                      Carry | TooLarge | TooLarge1000,
                                                      Carry | TooLarge | TooLarge1000,
                                                      Carry | TooLarge | TooLarge1000,
                                                      Carry | TooLarge | TooLarge1000,
                                                      Carry | TooLarge | TooLarge1000,
                                                      Carry | TooLarge | TooLarge1000 | Surrogate,
                                                      Carry | TooLarge | TooLarge1000,
                                                      Carry | TooLarge | TooLarge1000};
        static constexpr std::uint8_t SecondHigh[16] = {
            TooShort,
            TooShort,
            TooShort,
            TooShort,
            TooShort,
            TooShort,
            TooShort,
            TooShort,
            TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge1000 | Overlong4,
            TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge,
            TooLong | Overlong2 | TwoConts | Surrogate | TooLarge,
            TooLong | Overlong2 | TwoConts | Surrogate | TooLarge,
            TooShort,
            TooShort,
            TooShort,
            TooShort};
        const __m256i previous1 = kalvento::Previous<1>(input, Previous);
        const __m256i faults = _mm256_and_si256(
            _mm256_and_si256(
                _mm256_shuffle_epi8(Table(FirstHigh), HighNibbles(previous1)),
                _mm256_shuffle_epi8(Table(FirstLow),
                                    _mm256_and_si256(previous1, _mm256_set1_epi8(0x0F)))),
            _mm256_shuffle_epi8(Table(SecondHigh), HighNibbles(input)));
        // The third and fourth bytes of a character: two or three bytes after a lead of three or
        // four bytes (E0-FF, F0-FF).
        const __m256i previous2 = kalvento::Previous<2>(input, Previous);
        const __m256i previous3 = kalvento::Previous<3>(input, Previous);
        const __m256i third = _mm256_subs_epu8(previous2, _mm256_set1_epi8(char(0xE0 - 0x80)));
        const __m256i fourth = _mm256_subs_epu8(previous3, _mm256_set1_epi8(char(0xF0 - 0x80)));
        const __m256i expected =
            _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
        Error = _mm256_or_si256(Error, _mm256_xor_si256(expected, faults));
        // A lead in the last three bytes whose character goes on past the block.
        static constexpr std::uint8_t Greatest[32] = {
            255, 255, 255, 255, 255, 255, 255, 255,      255,      255,     255,
            255, 255, 255, 255, 255, 255, 255, 255,      255,      255,     255,
            255, 255, 255, 255, 255, 255, 255, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1};
        PreviousIncomplete =
            _mm256_subs_epu8(input, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Greatest)));
        Previous = input;
    }
}

}  // namespace

__attribute__((target("avx2"))) bool IsValidUtf8Avx2(const std::uint8_t* data,
                                                     std::size_t size) noexcept {
    TChecked checked{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    std::size_t done = 0;
    for (; done + 32 <= size; done += 32) {
        Check(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + done)), checked);
    }
    if (done < size) {
        // The last bytes, with zeros behind them: ASCII, which ends every character properly.
        std::uint8_t last[32] = {};
        std::memcpy(last, data + done, size - done);
        Check(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(last)), checked);
    }
    const __m256i error = _mm256_or_si256(checked.Error, checked.PreviousIncomplete);
    return _mm256_testz_si256(error, error) != 0;
}

}  // namespace kalvento

#endif
