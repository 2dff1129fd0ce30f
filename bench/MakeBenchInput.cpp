// Writes a deterministic benchmark text: lines of 0 to 300 bytes of ASCII, Japanese UTF-8 and
// Shift-JIS, ended by CR LF, LF or (unless --no-lone-cr) CR. No control bytes, no 0x1A. With
// --utf-8, a text in valid UTF-8 alone: ASCII and Japanese, lines cut between characters.
//
//   kalvento_make_bench_input SIZE_IN_MIB OUTPUT [--no-lone-cr | --utf-8]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// splitmix64: small, fast and the same on every machine.
class TSequence {
public:
    std::uint64_t Next() {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

private:
    std::uint64_t FState = 0x4B414C56454E544FULL;  // "KALVENTO"
};

const char* const Pieces[] = {
    "The quick brown fox jumps over the lazy dog. ",
    "0123456789 ",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80"
    "\x82",                                                      // UTF-8
    "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD\x81\x42",  // Shift-JIS, with
                                                                 // 0x5C-free pairs
    "\x95\x5C\x8E\xA6 ",                                         // Shift-JIS with a 0x5C trail
    "\t- item, value = 42; ",
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SIZE_IN_MIB OUTPUT [--no-lone-cr]\n", argv[0]);
        return 64;
    }
    const std::uint64_t size = std::strtoull(argv[1], nullptr, 10) << 20;
    const bool loneCr = !(argc > 3 && std::strcmp(argv[3], "--no-lone-cr") == 0);
    const bool utf8 = argc > 3 && std::strcmp(argv[3], "--utf-8") == 0;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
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
        const std::uint64_t kind = sequence.Below(loneCr ? 3 : 2);
        line += kind == 0 ? "\r\n" : kind == 1 ? "\n" : "\r";
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(line.size(), size - written));
        std::fwrite(line.data(), 1, take, out);
        written += take;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
