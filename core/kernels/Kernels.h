#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one test of the architecture: the kernels of x86-64 (SSE2 and AVX2) are in this build.
#if defined(__x86_64__)
#define KALVENTO_X86_KERNELS 1
#endif

namespace kalvento {

// The implementations of the searches that the conversion spends its time in, one per
// instruction set, as the processor offers them: plain C++ everywhere, SSE2 on every x86-64,
// AVX2 where the processor has it. One is chosen once, at run time; the build stays baseline.
// Only the kernels of this build are named.
enum class TKernel : std::uint8_t {
    Scalar,
#if defined(KALVENTO_X86_KERNELS)
    Sse2,
    Avx2,
#endif
};

// The first CR or LF in [begin, end) or end (core/kernels/LineBreakSearch.h), and whether bytes
// are valid UTF-8 throughout (core/kernels/Utf8Validation.h).
using TFindLineBreak = const std::uint8_t* (*)(const std::uint8_t*, const std::uint8_t*) noexcept;
using TIsValidUtf8 = bool (*)(const std::uint8_t*, std::size_t) noexcept;

// A kernel of this build, as simdutf lists its implementations: its name, which KALVENTO_KERNEL
// takes; what the processor must have, and whether this one has it; and its functions. The
// conversion's loop is compiled once per kernel around its blocks (TBlockKernels in
// core/kernels/LineBreakBlocks.h), which follow this table's order.
struct TKernelEntry {
    TKernel Kernel;
    const char* Name;
    const char* Needs;
    bool (*Supported)() noexcept;
    TFindLineBreak FindLineBreak;
    TIsValidUtf8 IsValidUtf8;
};

// Every kernel of this build, plainest first, in the order of TKernel.
std::span<const TKernelEntry> KernelTable() noexcept;

// The kernel's entry where this processor runs it, else the scalar kernel's.
const TKernelEntry& KernelEntry(TKernel kernel) noexcept;

const char* KernelName(TKernel kernel) noexcept;
std::optional<TKernel> KernelNamed(std::string_view name) noexcept;

// Whether this processor can run the kernel; asked of the processor once per process.
bool KernelSupported(TKernel kernel) noexcept;
// Every kernel that can run here, plainest first: what the tests run each of.
const std::vector<TKernel>& SupportedKernels();

// The choice by a value of KALVENTO_KERNEL (null or empty where it is not set): the kernel it
// names where this processor runs it, else the best that it runs; a name of no kernel of this
// build is refused, with the reason, so that a mistyped name in a test's environment tests
// nothing silently.
struct TKernelChoice {
    std::optional<TKernel> Kernel;  // none: refused
    std::string Refusal;
};
TKernelChoice ChooseKernel(const char* named);

// The kernel conversions use, chosen once per process by KALVENTO_KERNEL (for tests and for
// reports of a fault). Where the name is refused, the process ends here, the reason on standard
// error, with status 64 (EX_USAGE): the programs ask at start-up, before any file is touched.
TKernel ChosenKernel() noexcept;

}  // namespace kalvento
