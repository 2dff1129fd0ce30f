// Folding by whole characters, checked against what must hold of every output, with a decoder of
// its own: no line over 80 bytes; no CR or LF but in the chosen line break; the ordinary bytes
// unchanged and in order; every valid character of the input whole on one line; a fold only
// where the next character would not fit; and the run-based path, in blocks and with budgets of
// every size, giving the bytes of the rule. The first byte picks the convention and the
// encoding, the second the block size, the third the budget; the rest is the input up to its
// first Ctrl+Z.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/LineBreakConverter.h"
#include "core/TextBuffer.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/ConvertWhole.h"

using namespace kalvento;

namespace {

bool IsBreakByte(char byte) {
    return byte == CR || byte == LF;
}

// The length of the valid character at text[at], 1 for a byte of none: decoded to its code
// point and checked against the ranges Unicode allows, or read as a Shift-JIS pair.
std::size_t ValidLength(std::string_view text, std::size_t at, bool shiftJis) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(text[i]));
    };
    const unsigned first = byte(at);
    if (shiftJis) {
        const bool lead = (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC);
        if (!lead || at + 1 >= text.size()) {
            return 1;
        }
        const unsigned second = byte(at + 1);
        return (second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC) ? 2 : 1;
    }
    std::size_t length = 0;
    unsigned codePoint = 0;
    if (first >= 0xC0 && first < 0xE0) {
        length = 2;
        codePoint = first & 0x1F;
    } else if (first >= 0xE0 && first < 0xF0) {
        length = 3;
        codePoint = first & 0x0F;
    } else if (first >= 0xF0 && first < 0xF8) {
        length = 4;
        codePoint = first & 0x07;
    } else {
        return 1;
    }
    if (at + length > text.size()) {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 1;
        }
        codePoint = codePoint << 6 | (byte(at + i) & 0x3F);
    }
    const unsigned shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < shortest[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 1;
    }
    return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const auto style = static_cast<TLineBreakStyle>(data[0] % 3);
    const bool shiftJis = data[0] / 3 % 2 == 1;
    const TCharacterSet characters = shiftJis ? TCharacterSet::ShiftJis : TCharacterSet::Utf8;
    constexpr std::size_t Blocks[] = {1, 2, 3, 127, 128, 129, 65536};
    const std::size_t block = data[1] < 128 ? Blocks[data[1] % 7] : data[1] - 127u;
    const std::int64_t budget = data[2] < 128 ? std::int64_t{1} << (data[2] % 13) : data[2] - 127;
    std::string_view input(reinterpret_cast<const char*>(data + 3), size - 3);
    input = input.substr(0, input.find(static_cast<char>(EndMark)));
    const std::string_view lineBreak = LineBreakSequence(style);

    const std::string output = testing::ConvertWholeCharacters(input, style, characters);
    KALVENTO_FUZZ_CHECK(testing::ConvertInRuns(input, style, block, budget, characters) == output);

    // The ordinary bytes of the input; by each, the length of the valid character it begins (0
    // inside a character) and whether the input has a line break just before it.
    std::string ordinary;
    std::vector<std::size_t> characterLength;
    std::vector<bool> breakBefore;
    bool pendingBreak = false;
    for (std::size_t at = 0; at < input.size();) {
        if (IsBreakByte(input[at])) {
            pendingBreak = true;
            ++at;
            continue;
        }
        const std::size_t length = ValidLength(input, at, shiftJis);
        for (std::size_t i = 0; i < length; ++i) {
            characterLength.push_back(i == 0 ? length : 0);
            breakBefore.push_back(i == 0 && pendingBreak);
        }
        pendingBreak = false;
        ordinary.append(input.substr(at, length));
        at += length;
    }

    // Lines of at most 80 ordinary bytes, parted by the chosen break and by no other CR or LF. A
    // break the input did not have is a fold: at the beginning of a character, and only where
    // that character would have ended past byte 80.
    std::size_t column = 0;
    std::size_t next = 0;  // the next ordinary byte
    bool breakSeen = false;
    for (std::size_t i = 0; i < output.size();) {
        if (output.compare(i, lineBreak.size(), lineBreak) == 0) {
            if (next < ordinary.size() && !breakBefore[next] && !breakSeen) {
                KALVENTO_FUZZ_CHECK(next > 0 && characterLength[next] != 0);
                KALVENTO_FUZZ_CHECK(column + characterLength[next] > 80);
            }
            breakSeen = true;
            column = 0;
            i += lineBreak.size();
            continue;
        }
        KALVENTO_FUZZ_CHECK(!IsBreakByte(output[i]));
        KALVENTO_FUZZ_CHECK(next < ordinary.size() && output[i] == ordinary[next]);
        KALVENTO_FUZZ_CHECK(++column <= 80);
        breakSeen = false;
        ++next;
        ++i;
    }
    KALVENTO_FUZZ_CHECK(next == ordinary.size());
    return 0;
}
