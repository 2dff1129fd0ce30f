// Two ways to write the byte fold of the mixed text (4 MiB, to CR LF) into a file on tmpfs, and
// the text itself written unchanged as the floor: the
// converter copying into a writer's buffer of 64 KiB, handed over by write(), against writev()
// of segments pointing into the input with a constant line break between them, so that no byte
// is copied in user space at all (the system copies each once, as for dd). The walk of the
// writev side is the converter's, with AVX2 masks, kept to what this measure needs.
//
//   kalvento_bench_writev [Google Benchmark's options]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchText.h"
#include "core/convert/LineBreakConverter.h"
#include "core/kernels/Kernels.h"
#include "core/kernels/LineBreakBlocks.h"
#include "core/text/TextBuffer.h"

using namespace kalvento;

namespace {

constexpr std::size_t TextSize = 4 << 20;
constexpr std::size_t BlockSize = 64 * 1024;

std::vector<std::uint8_t> MixedText() {
    std::vector<std::uint8_t> text;
    bench::MakeBenchText(TextSize, bench::TBenchText::Mixed,
                         [&](const char* bytes, std::size_t count) {
                             text.insert(text.end(), bytes, bytes + count);
                         });
    text.resize(TextSize + ScanSlack, 0);
    return text;
}

// A file on tmpfs, emptied before each conversion.
class TScratchFile {
public:
    TScratchFile() {
        char name[] = "/dev/shm/kalvento-writev-XXXXXX";
        FDescriptor = ::mkstemp(name);
        if (FDescriptor < 0) {
            std::abort();
        }
        ::unlink(name);
    }
    ~TScratchFile() { ::close(FDescriptor); }
    int Empty() const {
        if (::ftruncate(FDescriptor, 0) != 0 || ::lseek(FDescriptor, 0, SEEK_SET) != 0) {
            std::abort();
        }
        return FDescriptor;
    }
    // What the last conversion wrote, as a hash: both ways must agree.
    std::string Hash() const {
        std::uint64_t hash = 0xCBF29CE484222325u;
        std::uint8_t buffer[65536];
        for (off_t at = 0;;) {
            const ssize_t count = ::pread(FDescriptor, buffer, sizeof buffer, at);
            if (count <= 0) {
                break;
            }
            for (ssize_t i = 0; i < count; ++i) {
                hash = (hash ^ buffer[i]) * 0x100000001B3u;
            }
            at += count;
        }
        return std::to_string(hash);
    }

private:
    int FDescriptor;
};

void WriteAll(int file, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(file, data, size);
        if (written <= 0) {
            std::abort();
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// The writer's way: a buffer of one block, handed over whenever it is full.
class TFileSink {
public:
    explicit TFileSink(int file) : FFile(file), FBuffer(BlockSize + LongestStretch + ScanSlack) {}
    std::uint8_t* StretchRoom() noexcept { return FBuffer.data() + FWaiting; }
    void CommitStretch(std::size_t size) {
        FWaiting += size;
        if (FWaiting >= BlockSize) [[unlikely]] {
            WriteAll(FFile, FBuffer.data(), BlockSize);
            FWaiting -= BlockSize;
            std::memmove(FBuffer.data(), FBuffer.data() + BlockSize, FWaiting);
        }
    }
    void AppendLineBreak(const std::uint8_t (&bytes)[2], std::size_t size) {
        std::memcpy(FBuffer.data() + FWaiting, bytes, 2);
        CommitStretch(size);
    }
    void Flush() { WriteAll(FFile, FBuffer.data(), FWaiting); }

private:
    int FFile;
    std::vector<std::uint8_t> FBuffer;
    std::size_t FWaiting = 0;
};

void Copying(benchmark::State& state) {
    const std::vector<std::uint8_t> text = MixedText();
    const TScratchFile file;
    for (auto _ : state) {
        TFileSink sink(file.Empty());
        TLineBreakConverter converter(TLineBreakStyle::MsDos);
        std::int64_t budget = 4096;
        for (std::size_t start = 0; start < TextSize; start += BlockSize) {
            const std::uint8_t* next = text.data() + start;
            const std::uint8_t* const end = next + BlockSize;
            while (next != end) {
                next = converter.ConvertRun(next, end, budget, sink);
                budget = budget == 0 ? 4096 : budget;
            }
        }
        sink.Flush();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TextSize));
    state.SetLabel("output " + file.Hash());
}

// The segments between the events of the byte fold at 80, as vectors into the input, each
// followed by the line break; at most IOV_MAX vectors go to one writev.
class TSegments {
public:
    explicit TSegments(int file) : FFile(file) { FVectors.reserve(Most); }
    void Add(const std::uint8_t* data, std::size_t size) {
        if (size > 0) {
            FVectors.push_back({const_cast<std::uint8_t*>(data), size});
            if (FVectors.size() == Most) {
                Flush();
            }
        }
    }
    void Flush() {
        std::size_t at = 0;
        while (at < FVectors.size()) {
            const ssize_t written =
                ::writev(FFile, FVectors.data() + at, static_cast<int>(FVectors.size() - at));
            if (written <= 0) {
                std::abort();
            }
            auto left = static_cast<std::size_t>(written);
            while (at < FVectors.size() && left >= FVectors[at].iov_len) {
                left -= FVectors[at++].iov_len;
            }
            if (left > 0) {
                FVectors[at].iov_base = static_cast<std::uint8_t*>(FVectors[at].iov_base) + left;
                FVectors[at].iov_len -= left;
            }
        }
        FVectors.clear();
    }

private:
    static constexpr std::size_t Most = 1024;
    int FFile;
    std::vector<iovec> FVectors;
};

__attribute__((target("avx2,bmi,bmi2"))) void WriteFoldedByVectors(const std::uint8_t* text,
                                                                   TSegments& segments) {
    static const std::uint8_t lineBreak[2] = {0x0D, 0x0A};
    const std::uint8_t* segment = text;  // where the segment not yet given begins
    std::int64_t foldDue = FoldWidth;
    std::uint64_t afterCarriageReturn = 0;
    for (std::size_t block = 0; block < TextSize; block += 64) {
        const std::uint8_t* const next = text + block;
        const TBreakMasks masks = TAvx2Blocks::Breaks(next);
        const std::uint64_t silent = masks.Lf & (masks.Cr << 1 | afterCarriageReturn);
        const std::uint64_t stops = masks.Cr | (masks.Lf & ~silent);
        auto begin = static_cast<std::int64_t>(silent & 1);
        if (begin != 0) {
            segment = next + 1;
        }
        std::int64_t foldAt = begin + foldDue;
        const auto firstStop = static_cast<std::int64_t>(std::countr_zero(stops));
        std::uint64_t events = stops;
        if (foldAt < firstStop) {
            events |= std::uint64_t{1} << foldAt;
        }
        while (events != 0) {
            const auto at = static_cast<std::int64_t>(std::countr_zero(events));
            events &= events - 1;
            segments.Add(segment, static_cast<std::size_t>(next + at - segment));
            segments.Add(lineBreak, 2);
            const auto isStop = static_cast<std::int64_t>(stops >> at & 1);
            const auto skip = static_cast<std::int64_t>(silent >> at >> 1 & 1);
            begin = at + isStop + skip;
            segment = next + begin;
            foldAt = begin + FoldWidth;
        }
        foldDue = foldAt - 64;
        afterCarriageReturn = masks.Cr >> 63;
    }
    segments.Add(segment, static_cast<std::size_t>(text + TextSize - segment));
    segments.Flush();
}

void Vectors(benchmark::State& state) {
    if (!KernelSupported(TKernel::Avx2)) {
        state.SkipWithError("needs AVX2");
        return;
    }
    const std::vector<std::uint8_t> text = MixedText();
    const TScratchFile file;
    for (auto _ : state) {
        TSegments segments(file.Empty());
        WriteFoldedByVectors(text.data(), segments);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TextSize));
    state.SetLabel("output " + file.Hash());
}

// The floor: the text itself written in blocks of 64 KiB, with no conversion.
void Plain(benchmark::State& state) {
    const std::vector<std::uint8_t> text = MixedText();
    const TScratchFile file;
    for (auto _ : state) {
        const int output = file.Empty();
        for (std::size_t start = 0; start < TextSize; start += BlockSize) {
            WriteAll(output, text.data() + start, BlockSize);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TextSize));
}

}  // namespace

BENCHMARK(Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Copying)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Vectors)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
