#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The kernels of x86-64 (SSE2 and AVX2) are in this build.
#if defined(__x86_64__)
#define KALVENTO_X86_KERNELS 1
#endif

namespace kalvento {

// The implementations of the searches that the conversion spends its time in, one per
// instruction set, as the processor offers them: plain C++ everywhere, SSE2 on every x86-64,
// AVX2 where the processor has it. One is chosen once, at run time; the build stays baseline.
enum class TKernel { Scalar, Sse2, Avx2 };

const char* KernelName(TKernel kernel) noexcept;
std::optional<TKernel> KernelNamed(std::string_view name) noexcept;

// Whether this build and this processor can run the kernel.
bool KernelSupported(TKernel kernel) noexcept;
// Every kernel that can run here, plainest first: what the tests run each of.
const std::vector<TKernel>& SupportedKernels();

// The kernel conversions use: the one KALVENTO_KERNEL names (scalar, sse2, avx2), for tests and
// for reports of a fault, where it can run here; else the best that can.
TKernel ChosenKernel() noexcept;

}  // namespace kalvento
