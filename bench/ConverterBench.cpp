// The converter alone, in memory: no file, no system call. Each text of 4 MiB is converted to
// CR LF in runs of 64 KiB with a budget of 4096 bytes between rounds of events, as kalvento-cli
// drives it, into a sink that keeps a block of 64 KiB as the writer does and drops each full one.
// Per kernel: input bytes per nanosecond (B/ns) and nanoseconds per line break written (ns/break).
//
//   kalvento_bench_converter [Google Benchmark's options, e.g. --benchmark_filter=fold/mixed]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchText.h"
#include "core/convert/LineBreakConverter.h"
#include "core/kernels/Kernels.h"
#include "core/text/TextBuffer.h"

using namespace kalvento;

namespace {

constexpr std::size_t TextSize = 4 << 20;
constexpr std::size_t RunSize = 64 * 1024;
constexpr std::int64_t Budget = 4096;

// A writer's buffer without the system: a full block is dropped, the bytes behind it kept.
class TMemorySink {
public:
    TMemorySink() : FBuffer(RunSize + LongestStretch + ScanSlack) {}

    std::uint8_t* StretchRoom() noexcept { return FBuffer.data() + FWaiting; }
    void CommitStretch(std::size_t size) noexcept {
        FWaiting += size;
        if (FWaiting >= RunSize) [[unlikely]] {
            HandOver();
        }
    }
    void AppendLineBreak(const std::uint8_t (&bytes)[2], std::size_t size) noexcept {
        std::memcpy(FBuffer.data() + FWaiting, bytes, 2);
        CommitStretch(size);
    }
    std::size_t Written() const noexcept { return FHandedOver + FWaiting; }

private:
    [[gnu::noinline]] void HandOver() noexcept {
        benchmark::DoNotOptimize(FBuffer.data());
        benchmark::ClobberMemory();
        FHandedOver += RunSize;
        FWaiting -= RunSize;
        std::memmove(FBuffer.data(), FBuffer.data() + RunSize, FWaiting);
    }

    std::vector<std::uint8_t> FBuffer;
    std::size_t FWaiting = 0;
    std::size_t FHandedOver = 0;
};

// The text with the room behind it that a reader's buffer has.
struct TText {
    std::vector<std::uint8_t> Bytes;
    std::size_t Size = 0;
};

TText MakeText(const char* name) {
    std::string text;
    const std::string kind = name;
    if (kind == "only-breaks") {
        // Lines of nothing: CR LF, CR and LF at random, so that no break is foreseeable.
        bench::TSequence sequence;
        while (text.size() < TextSize) {
            const std::uint64_t lineEnd = sequence.Below(3);
            text += lineEnd == 0 ? "\r\n" : lineEnd == 1 ? "\n" : "\r";
        }
    } else {
        bench::MakeBenchText(
            TextSize, kind == "utf8" ? bench::TBenchText::Utf8 : bench::TBenchText::Mixed,
            [&](const char* bytes, std::size_t count) {
                for (std::size_t i = 0; i < count; ++i) {
                    // No break at all: one line of 4 MiB, folded every 80 bytes.
                    if (kind != "no-break" || (bytes[i] != '\r' && bytes[i] != '\n')) {
                        text += bytes[i];
                    }
                }
            });
    }
    TText result;
    result.Size = text.size();
    result.Bytes.assign(text.begin(), text.end());
    result.Bytes.resize(text.size() + ScanSlack, 0);
    return result;
}

struct TFoldWay {
    std::optional<TCharacterSet> Characters;
    bool Columns = false;
};

TLineBreakConverter MakeConverter(const TFoldWay& way, TKernel kernel) {
    return TLineBreakConverter(TLineBreakStyle::MsDos, way.Characters, way.Columns, FoldWidth,
                               kernel);
}

// One conversion of the whole text, as kalvento-cli's runs cut it.
template <class TSink>
void ConvertText(const TText& text, const TFoldWay& way, TKernel kernel, TSink& sink) {
    TLineBreakConverter converter = MakeConverter(way, kernel);
    std::int64_t budget = Budget;
    for (std::size_t start = 0; start < text.Size; start += RunSize) {
        const std::uint8_t* next = text.Bytes.data() + start;
        const std::uint8_t* const end = next + std::min(RunSize, text.Size - start);
        while (next != end) {
            next = converter.ConvertRun(next, end, budget, sink);
            if (budget == 0) {
                budget = Budget;
            }
        }
    }
    converter.Finish(sink);
}

// The line breaks a conversion writes: every LF of its CR LF output.
struct TCountingSink {
    std::vector<std::uint8_t> Room = std::vector<std::uint8_t>(LongestStretch + ScanSlack);
    std::size_t Breaks = 0;
    std::uint8_t* StretchRoom() noexcept { return Room.data(); }
    void CommitStretch(std::size_t size) noexcept {
        for (std::size_t i = 0; i < size; ++i) {
            Breaks += Room[i] == '\n' ? 1 : 0;
        }
    }
    void AppendLineBreak(const std::uint8_t (&)[2], std::size_t) noexcept { ++Breaks; }
};

void Convert(benchmark::State& state, const TText* text, TFoldWay way, TKernel kernel) {
    TCountingSink counting;
    ConvertText(*text, way, kernel, counting);
    TMemorySink sink;
    for (auto _ : state) {
        ConvertText(*text, way, kernel, sink);
        benchmark::DoNotOptimize(sink.Written());
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["B/ns"] = benchmark::Counter(static_cast<double>(text->Size) * runs / 1e9,
                                                benchmark::Counter::kIsRate);
    state.counters["ns/break"] =
        benchmark::Counter(static_cast<double>(counting.Breaks) * runs / 1e9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    static const char* const Names[] = {"mixed", "utf8", "no-break", "only-breaks"};
    static std::vector<TText> texts;
    for (const char* name : Names) {
        texts.push_back(MakeText(name));
    }
    struct TWay {
        const char* Name;
        TFoldWay Way;
        std::vector<int> Texts;
    };
    const TWay ways[] = {
        {"fold", {}, {0, 1, 2, 3}},
        {"whole-characters", {TCharacterSet::Utf8, false}, {1}},
        {"columns", {TCharacterSet::Utf8, true}, {1}},
        {"whole-shift-jis", {TCharacterSet::ShiftJis, false}, {0}},
    };
    for (const TWay& way : ways) {
        for (const int text : way.Texts) {
            for (const TKernel kernel : SupportedKernels()) {
                const std::string name =
                    std::string(way.Name) + "/" + Names[text] + "/" + KernelName(kernel);
                benchmark::RegisterBenchmark(name.c_str(), Convert, &texts[text], way.Way, kernel)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
