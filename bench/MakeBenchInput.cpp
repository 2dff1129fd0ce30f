// Writes a deterministic benchmark text (bench/BenchText.h): lines of 0 to 300 bytes of ASCII,
// Japanese UTF-8 and Shift-JIS, ended by CR LF, LF or (unless --no-lone-cr) CR. With --utf-8, a
// text in valid UTF-8 alone.
//
//   kalvento_make_bench_input SIZE_IN_MIB OUTPUT [--no-lone-cr | --utf-8]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/BenchText.h"

using kalvento::bench::TBenchText;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SIZE_IN_MIB OUTPUT [--no-lone-cr | --utf-8]\n", argv[0]);
        return 64;
    }
    const std::uint64_t size = std::strtoull(argv[1], nullptr, 10) << 20;
    const TBenchText kind = argc > 3 && std::strcmp(argv[3], "--no-lone-cr") == 0
                                ? TBenchText::MixedWithoutLoneCr
                            : argc > 3 && std::strcmp(argv[3], "--utf-8") == 0 ? TBenchText::Utf8
                                                                               : TBenchText::Mixed;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    kalvento::bench::MakeBenchText(size, kind, [&](const char* bytes, std::size_t count) {
        std::fwrite(bytes, 1, count, out);
    });
    return std::fclose(out) == 0 ? 0 : 1;
}
