#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kalvento {

// A character begun at the end of one piece of a text whose rest comes with the next piece: its
// bytes held (a character of four has three at most before its end), and the loop that completes
// it with the bytes of the next piece. The converter and the encoding scan both read a text piece
// by piece this way.
struct THeldCharacter {
    std::uint8_t Bytes[3] = {};
    std::size_t Count = 0;

    // Holds the beginning of a character, [begin, end), which the piece ends with.
    void Hold(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
        Count = static_cast<std::size_t>(end - begin);
        std::memcpy(Bytes, begin, Count);
    }

    // Lets the first `count` bytes go.
    void Drop(std::size_t count) noexcept {
        std::memmove(Bytes, Bytes + count, Count - count);
        Count -= count;
    }

    // Completes what is held with the bytes from `next` on: lengthOf(bytes, available) tells a
    // character's length (0: not all of it is at hand), take(bytes, length) gets each whole one.
    // Where the piece goes on after them; `end`, with its bytes held too, where it ended first.
    template <class TLengthOf, class TTake>
    const std::uint8_t* Complete(const std::uint8_t* next, const std::uint8_t* end,
                                 TLengthOf&& lengthOf, TTake&& take) {
        while (Count > 0) {
            std::uint8_t window[4];
            std::memcpy(window, Bytes, Count);
            const std::size_t fromPiece =
                std::min<std::size_t>(sizeof window - Count, static_cast<std::size_t>(end - next));
            std::memcpy(window + Count, next, fromPiece);
            const std::size_t length = lengthOf(window, Count + fromPiece);
            if (length == 0) {  // still not all of it: this piece was shorter than the character
                std::memcpy(Bytes + Count, next, fromPiece);
                Count += fromPiece;
                return end;
            }
            take(window, length);
            if (length >= Count) {
                next += length - Count;
                Count = 0;
            } else {
                Drop(length);
            }
        }
        return next;
    }
};

}  // namespace kalvento
