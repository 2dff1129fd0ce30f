#pragma once

#include <cstdint>
#include <string>

namespace kalvento::bench {

// The benchmark's texts, the same on every machine: lines of 0 to 300 bytes of ASCII, Japanese
// UTF-8 and Shift-JIS (with 0x5C trail bytes), ended by CR LF, LF or (with lone CRs) CR, at
// random from a fixed start. No control bytes, no 0x1A. As UTF-8 alone: ASCII and Japanese, lines
// cut between characters.
enum class TBenchText { Mixed, MixedWithoutLoneCr, Utf8 };

// splitmix64: small, fast and the same on every machine.
class TSequence {
public:
    explicit TSequence(std::uint64_t seed = 0x4B414C56454E544FULL) : FState(seed) {}  // "KALVENTO"

    std::uint64_t Next() {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

private:
    std::uint64_t FState;
};

// Makes the text line by line and hands each line to `put`, until `size` bytes have gone out; the
// last line is cut at the size.
template <class TPut>
void MakeBenchText(std::uint64_t size, TBenchText kind, TPut&& put) {
    static const char* const Pieces[] = {
        "The quick brown fox jumps over the lazy dog. ",
        "0123456789 ",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80"
        "\x82",                                                      // UTF-8
        "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD\x81\x42",  // Shift-JIS, with
                                                                     // 0x5C-free pairs
        "\x95\x5C\x8E\xA6 ",                                         // Shift-JIS with a 0x5C trail
        "\t- item, value = 42; ",
    };
    const bool loneCr = kind == TBenchText::Mixed || kind == TBenchText::Utf8;
    const bool utf8 = kind == TBenchText::Utf8;
    TSequence sequence;
    std::string line;
    std::uint64_t written = 0;
    while (written < size) {
        line.clear();
        const std::size_t length = sequence.Below(301);
        while (line.size() < length) {
            const std::uint64_t piece = sequence.Below(std::size(Pieces));
            if (utf8 && (piece == 3 || piece == 4)) {
                continue;  // the Shift-JIS pieces
            }
            line += Pieces[piece];
        }
        line.resize(length);
        while (utf8 && !line.empty() && (line.back() & 0x80) != 0) {
            line.pop_back();  // no character cut in half
        }
        // A cut may leave half a double-byte character; any byte but CR, LF and 0x1A will do.
        const std::uint64_t lineEnd = sequence.Below(loneCr ? 3 : 2);
        line += lineEnd == 0 ? "\r\n" : lineEnd == 1 ? "\n" : "\r";
        const std::size_t take =
            line.size() < size - written ? line.size() : static_cast<std::size_t>(size - written);
        put(line.data(), take);
        written += take;
    }
}

}  // namespace kalvento::bench
