#include "core/kernels/Utf8Validation.h"

#include "core/text/CharacterRules.h"

#if defined(KALVENTO_X86_KERNELS)
#include <emmintrin.h>
#endif

namespace kalvento {

namespace {

// The characters from next on, each checked as CharacterLength checks it; false at the first
// byte of none.
// Past the character at next, ASCII or a whole multibyte one; null where no character begins.
const std::uint8_t* PastCharacter(const std::uint8_t* next, const std::uint8_t* end) noexcept {
    if (*next < 0x80) {
        return next + 1;
    }
    const std::size_t length =
        character_rules::Utf8Length(next, static_cast<std::size_t>(end - next), true);
    return length < 2 ? nullptr : next + length;
}

bool ValidCharacters(const std::uint8_t* next, const std::uint8_t* end) noexcept {
    while (next != end) {
        next = PastCharacter(next, end);
        if (next == nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsValidUtf8Scalar(const std::uint8_t* data, std::size_t size) noexcept {
    return ValidCharacters(data, data + size);
}

#if defined(KALVENTO_X86_KERNELS)

bool IsValidUtf8Sse2(const std::uint8_t* data, std::size_t size) noexcept {
    const std::uint8_t* next = data;
    const std::uint8_t* const end = data + size;
    while (next != end) {
        // ASCII sixteen bytes at a time; a character at a time from the first byte that is not.
        while (end - next >= 16 &&
               _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(next))) == 0) {
            next += 16;
        }
        if (next == end) {
            break;  // the text ended on a whole sixteen
        }
        next = PastCharacter(next, end);
        if (next == nullptr) {
            return false;
        }
    }
    return true;
}

#endif

}  // namespace kalvento
