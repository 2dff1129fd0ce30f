// Writes a deterministic Shift-JIS benchmark text of Japanese prose with CR LF: words of kanji
// (JIS level 1, now and then level 2), hiragana, katakana, half-width katakana, ASCII and
// full-width digits, with the punctuation of Japanese sentences, in lines of mostly 20 to 120
// bytes, some empty and some long (a paragraph on one line), as Windows editors save them.
//
//   kalvento_make_japanese_input SIZE_IN_MIB OUTPUT

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchText.h"

namespace {

using kalvento::bench::TSequence;

void Pair(std::string& text, std::uint64_t lead, std::uint64_t trail) {
    text += static_cast<char>(lead);
    text += static_cast<char>(trail);
}

// A trail byte of a JIS X 0208 row: 0x40-0x7E, 0x80-0xFC.
std::uint64_t Trail(TSequence& sequence) {
    const std::uint64_t trail = 0x40 + sequence.Below(188);
    return trail >= 0x7F ? trail + 1 : trail;
}

void Word(std::string& text, TSequence& sequence) {
    const std::uint64_t kind = sequence.Below(100);
    const std::uint64_t length = 1 + sequence.Below(4);
    for (std::uint64_t i = 0; i < length; ++i) {
        if (kind < 32) {  // kanji, level 1 (0x889F-0x9872), a few of level 2
            sequence.Below(20) == 0 ? Pair(text, 0xE0 + sequence.Below(10), Trail(sequence))
                                    : Pair(text, 0x89 + sequence.Below(15), Trail(sequence));
        } else if (kind < 70) {  // hiragana
            Pair(text, 0x82, 0x9F + sequence.Below(83));
        } else if (kind < 78) {  // katakana
            const std::uint64_t trail = 0x40 + sequence.Below(86);
            Pair(text, 0x83, trail >= 0x7F ? trail + 1 : trail);
        } else if (kind < 82) {  // half-width katakana
            text += static_cast<char>(0xA6 + sequence.Below(58));
        } else if (kind < 90) {  // ASCII
            text += static_cast<char>('a' + sequence.Below(26));
        } else if (kind < 93) {  // full-width digits
            Pair(text, 0x82, 0x4F + sequence.Below(10));
        } else {
            break;
        }
    }
    if (kind >= 82 && kind < 90) {
        text += ' ';
    } else if (kind >= 93) {
        static const char* const Punctuation[] = {"\x81\x41", "\x81\x42", "\x81\x75",
                                                  "\x81\x76", "\x81\x45", "\x81\x40"};
        text += Punctuation[sequence.Below(std::size(Punctuation))];
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SIZE_IN_MIB OUTPUT\n", argv[0]);
        return 64;
    }
    const std::uint64_t size = std::strtoull(argv[1], nullptr, 10) << 20;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    TSequence sequence(0x4A4150414E455345ULL);  // "JAPANESE"
    std::string line;
    std::uint64_t written = 0;
    while (written < size) {
        line.clear();
        const std::uint64_t shape = sequence.Below(100);
        const std::uint64_t length = shape < 5    ? 0
                                     : shape < 95 ? 20 + sequence.Below(100)
                                                  : 300 + sequence.Below(1700);
        while (line.size() < length) {
            Word(line, sequence);
        }
        line += "\r\n";
        if (written + line.size() > size) {
            break;  // no line cut: the text stays valid Shift-JIS
        }
        std::fwrite(line.data(), 1, line.size(), out);
        written += line.size();
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
