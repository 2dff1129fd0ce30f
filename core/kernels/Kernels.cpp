#include "core/kernels/Kernels.h"

#include <cstdlib>

namespace kalvento {

namespace {

TKernel BestKernel() noexcept {
    if (KernelSupported(TKernel::Avx2)) {
        return TKernel::Avx2;
    }
    return KernelSupported(TKernel::Sse2) ? TKernel::Sse2 : TKernel::Scalar;
}

}  // namespace

const char* KernelName(TKernel kernel) noexcept {
    switch (kernel) {
        case TKernel::Scalar:
            return "scalar";
        case TKernel::Sse2:
            return "sse2";
        case TKernel::Avx2:
            return "avx2";
    }
    return "scalar";
}

std::optional<TKernel> KernelNamed(std::string_view name) noexcept {
    for (const TKernel kernel : {TKernel::Scalar, TKernel::Sse2, TKernel::Avx2}) {
        if (name == KernelName(kernel)) {
            return kernel;
        }
    }
    return std::nullopt;
}

bool KernelSupported(TKernel kernel) noexcept {
    switch (kernel) {
        case TKernel::Scalar:
            return true;
        case TKernel::Sse2:
#if defined(__x86_64__) || defined(__i386__)
            return __builtin_cpu_supports("sse2");
#else
            return false;
#endif
        case TKernel::Avx2:
#if defined(__x86_64__)
            // The conversion's AVX2 loop walks its bit masks with BMI's instructions too; every
            // processor with AVX2 has them, but a hypervisor may hide them.
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2");
#else
            return false;
#endif
    }
    return false;
}

const std::vector<TKernel>& SupportedKernels() {
    static const std::vector<TKernel> kernels = [] {
        std::vector<TKernel> supported;
        for (const TKernel kernel : {TKernel::Scalar, TKernel::Sse2, TKernel::Avx2}) {
            if (KernelSupported(kernel)) {
                supported.push_back(kernel);
            }
        }
        return supported;
    }();
    return kernels;
}

TKernel ChosenKernel() noexcept {
    static const TKernel chosen = [] {
        const char* const named = std::getenv("KALVENTO_KERNEL");
        const std::optional<TKernel> asked =
            named != nullptr ? KernelNamed(named) : std::optional<TKernel>();
        return asked && KernelSupported(*asked) ? *asked : BestKernel();
    }();
    return chosen;
}

}  // namespace kalvento
