// The core alone, without a window.
//
//   kalvento_bench_core convert INPUT OUTPUT RUNS [BLOCK]   the median seconds of RunConversion
//                                                           with blocks of BLOCK bytes (128)
//   kalvento_bench_core analyse INPUT - CALLS               the mean microseconds of
//                                                           AnalyseLineBreaks

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/HeadlessHost.h"
#include "core/actions/ConversionRun.h"
#include "core/actions/LineBreakAnalysis.h"

using namespace kalvento;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    // Exactly four or five arguments are accepted; anything else prints the usage line and exits
    // with 64.
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s convert|analyse INPUT OUTPUT|- COUNT [BLOCK]\n", argv[0]);
        return 64;
    }
    // BLOCK, when given, is parsed with atol and becomes the block size; without it TextBufferSize
    // is used.
    const TConversionSettings settings{
        .BlockSize = argc == 6 ? static_cast<std::size_t>(std::atol(argv[5])) : TextBufferSize};
    // A count that is zero, negative or not a number becomes 1, so the median below always has at
    // least one sample.
    const int count = std::max(1, std::atoi(argv[4]));
    // One host serves every call, so a name set through SetOutputName during one run is the output
    // name of the next.
    bench::THeadlessHost host(argv[2], argv[3]);
    if (std::strcmp(argv[1], "analyse") == 0) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            AnalyseLineBreaks(host);
        }
        // The loop's whole elapsed time is divided by the count, giving the mean per call.
        const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
        std::printf("%.3f\n", spent.count() / count);
        return 0;
    }
    std::vector<double> seconds;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        RunConversion(host, settings);
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    // The middle element after sorting is the median; with an even count it is the upper middle
    // one, so four runs print seconds[2].
    std::sort(seconds.begin(), seconds.end());
    std::printf("%.4f\n", seconds[seconds.size() / 2]);
    return 0;
}
