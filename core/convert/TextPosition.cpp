/*
 * Tracks the line and column reached in a text that is read block by block, so that a byte offset
 * in the next block can be named by a 1-based line and column. Look adds a block's line breaks and
 * moves the column to the characters after its last break. PlaceOf measures an offset in a block
 * from the state left by earlier blocks, so it must be called on a block before Look takes that
 * block in. A CR LF counts as one break, also where its CR ends the previous block.
 */
#include "core/convert/TextPosition.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/LineBreakStyle.h"

namespace kalvento {

namespace {

constexpr std::uint8_t CarriageReturn = static_cast<std::uint8_t>(CR);
constexpr std::uint8_t LineFeed = static_cast<std::uint8_t>(LF);

// The line breaks among the bytes: every CR, and every LF that no CR comes before.
std::int64_t CountLineBreaks(const std::uint8_t* data, std::size_t size,
                             bool afterCarriageReturn) noexcept {
    if (size == 0) {
        return 0;
    }
    // The first byte is judged by the flag carried from the previous block, since the byte before
    // it is not here; every later byte is judged by the one before it.
    std::int64_t breaks =
        data[0] == CarriageReturn || (data[0] == LineFeed && !afterCarriageReturn) ? 1 : 0;
    std::size_t i = 1;
#if defined(__SSE2__)
    // Sixteen bytes at a time, each against the byte before it; each lane counts up to 2 a
    // block, so the lanes are summed before 127 blocks overflow them.
    const __m128i cr = _mm_set1_epi8(static_cast<char>(CarriageReturn));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(LineFeed));
    const auto sum = [](__m128i lanes) {
        // _mm_sad_epu8 against zero sums each eight-byte half of the lanes into a 64-bit field,
        // and the two fields are then added.
        const __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
        return static_cast<std::int64_t>(_mm_cvtsi128_si32(halves) +
                                         _mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
    };
    while (i + 16 <= size) {
        __m128i lanes = _mm_setzero_si128();
        for (int block = 0; block < 127 && i + 16 <= size; ++block, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 1));
            const __m128i crs = _mm_cmpeq_epi8(bytes, cr);
            const __m128i lfs =
                _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(bytes, lf));
            // A match is all ones, -1 as a signed byte, so subtracting the masks adds one per CR
            // and one per lone LF. The load from data + i - 1 stays in range because i starts at
            // 1.
            lanes = _mm_sub_epi8(_mm_sub_epi8(lanes, crs), lfs);
        }
        breaks += sum(lanes);
    }
#endif
    // Takes the bytes left over, or every byte after the first when SSE2 is not available.
    for (; i < size; ++i) {
        breaks +=
            data[i] == CarriageReturn || (data[i] == LineFeed && data[i - 1] != CarriageReturn) ? 1
                                                                                                : 0;
    }
    return breaks;
}

// Where the line that the byte at `end` stands on begins among the bytes, or null where it began
// before them.
const std::uint8_t* LineStart(const std::uint8_t* data, const std::uint8_t* end) noexcept {
    // The byte at end is not looked at, so the line starts right after the last CR or LF before
    // it.
    for (const std::uint8_t* next = end; next != data; --next) {
        if (next[-1] == CarriageReturn || next[-1] == LineFeed) {
            return next;
        }
    }
    return nullptr;
}

}  // namespace

std::int64_t TTextPosition::Characters(const std::uint8_t* data, std::size_t size) const noexcept {
    std::int64_t characters = 0;
    if (FSet == TCharacterSet::Utf8) {
        for (std::size_t i = 0; i < size; ++i) {
            // Each byte that is not a UTF-8 continuation byte begins a character.
            characters += character_rules::IsUtf8Continuation(data[i]) ? 0 : 1;
        }
        return characters;
    }
    // Any other set is read as Shift-JIS: a lead byte and the byte after it make one character, so
    // a lead that is the last byte still counts once.
    for (std::size_t i = 0; i < size; ++characters) {
        i += IsShiftJisLead(data[i]) ? 2 : 1;
    }
    return characters;
}

void TTextPosition::Look(const std::uint8_t* data, std::size_t size) noexcept {
    if (size == 0) {
        return;
    }
    FLineBreaks += CountLineBreaks(data, size, FAfterCarriageReturn);
    const std::uint8_t* const end = data + size;
    // Where the block holds a break, the column restarts from the last line's start; otherwise the
    // block extends the line that the column already measures.
    if (const std::uint8_t* start = LineStart(data, end)) {
        FColumn = Characters(start, static_cast<std::size_t>(end - start));
    } else {
        FColumn += Characters(data, size);
    }
    // Kept for the next block, whose first byte may be this CR's LF.
    FAfterCarriageReturn = end[-1] == CarriageReturn;
}

TTextPlace TTextPosition::PlaceOf(const std::uint8_t* data, std::size_t offset) const noexcept {
    const std::uint8_t* const at = data + offset;
    const std::uint8_t* const start = LineStart(data, at);
    const std::int64_t column = start != nullptr
                                    ? Characters(start, static_cast<std::size_t>(at - start))
                                    : FColumn + Characters(data, offset);
    return {FLineBreaks + CountLineBreaks(data, offset, FAfterCarriageReturn) + 1, column + 1};
}

}  // namespace kalvento
