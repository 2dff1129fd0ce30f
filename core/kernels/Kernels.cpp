/*
 * Holds this build's kernels in one table and answers every question about them from it: look-ups
 * by enum value or by name, which kernels this processor runs, and the process-wide choice made by
 * KALVENTO_KERNEL. A kernel's enum value is its index in the table, and a compile-time check ties
 * that order to the conversion's block list. The processor is probed once and the answer cached.
 * Look-ups of a kernel that cannot run here fall back to the scalar entry, while the environment's
 * choice falls back to the best kernel that runs.
 */
#include "core/kernels/Kernels.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/kernels/LineBreakBlocks.h"
#include "core/kernels/LineBreakSearch.h"
#include "core/kernels/Utf8Validation.h"

namespace kalvento {

namespace {

constexpr bool Everywhere() noexcept {
    return true;
}

#if defined(KALVENTO_X86_KERNELS)
bool HasSse2() noexcept {
    return __builtin_cpu_supports("sse2");
}
// The conversion's AVX2 loop walks its bit masks with BMI's instructions too; every processor
// with AVX2 has them, but a hypervisor may hide them.
bool HasAvx2() noexcept {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2");
}
#endif

// Entry 0 must stay the scalar kernel: it is the fallback of every look-up, and Everywhere makes
// it runnable on any processor.
constexpr TKernelEntry Table[] = {
    {TKernel::Scalar, "scalar", "any processor", Everywhere, FindLineBreakScalar,
     IsValidUtf8Scalar},
#if defined(KALVENTO_X86_KERNELS)
    {TKernel::Sse2, "sse2", "SSE2", HasSse2, FindLineBreakSse2, IsValidUtf8Sse2},
    {TKernel::Avx2, "avx2", "AVX2, BMI1, BMI2", HasAvx2, FindLineBreakAvx2, IsValidUtf8Avx2},
#endif
};

// The table is in the order of TKernel, and the conversion's blocks in the table's.
template <class... TBlocks>
constexpr bool InTableOrder(TBlockKernelList<TBlocks...>) noexcept {
    constexpr TKernel blocks[] = {TBlocks::Kernel...};
    // For example, listing TAvx2Blocks before TSse2Blocks makes blocks[1] Avx2 while
    // Table[1].Kernel is Sse2, so the static_assert below fails the build.
    bool ordered = sizeof...(TBlocks) == std::size(Table);
    for (std::size_t i = 0; i < std::size(Table); ++i) {
        ordered = ordered && static_cast<std::size_t>(Table[i].Kernel) == i &&
                  (i >= sizeof...(TBlocks) || blocks[i] == Table[i].Kernel);
    }
    return ordered;
}
static_assert(InTableOrder(TBlockKernels{}));

// Which kernels this processor runs, asked once.
const std::array<bool, std::size(Table)>& RunHere() noexcept {
    // A function-local static, so the probe of the processor runs once, on first use, even with
    // several threads.
    static const std::array<bool, std::size(Table)> runs = [] {
        std::array<bool, std::size(Table)> supported{};
        for (std::size_t i = 0; i < std::size(Table); ++i) {
            supported[i] = Table[i].Supported();
        }
        return supported;
    }();
    return runs;
}

// The known names and what each needs, for a refusal.
std::string KnownKernels() {
    std::string known;
    for (std::size_t i = 0; i < std::size(Table); ++i) {
        if (i > 0) {
            // With three entries this yields "scalar (any processor), sse2 (SSE2) and avx2 (AVX2,
            // BMI1, BMI2)".
            known += i + 1 == std::size(Table) ? " and " : ", ";
        }
        known += std::string(Table[i].Name) + " (" + Table[i].Needs + ")";
    }
    return known;
}

}  // namespace

std::span<const TKernelEntry> KernelTable() noexcept {
    return Table;
}

const TKernelEntry& KernelEntry(TKernel kernel) noexcept {
    const auto index = static_cast<std::size_t>(kernel);
    // Out-of-range values and kernels this processor lacks get the scalar entry, so the returned
    // function pointers can always run here.
    return index < std::size(Table) && RunHere()[index] ? Table[index] : Table[0];
}

const char* KernelName(TKernel kernel) noexcept {
    const auto index = static_cast<std::size_t>(kernel);
    return index < std::size(Table) ? Table[index].Name : Table[0].Name;
}

std::optional<TKernel> KernelNamed(std::string_view name) noexcept {
    for (const TKernelEntry& entry : Table) {
        if (name == entry.Name) {
            return entry.Kernel;
        }
    }
    return std::nullopt;
}

bool KernelSupported(TKernel kernel) noexcept {
    const auto index = static_cast<std::size_t>(kernel);
    return index < std::size(Table) && RunHere()[index];
}

const std::vector<TKernel>& SupportedKernels() {
    // Built in table order, plainest first; never empty, since the scalar kernel is always
    // supported.
    static const std::vector<TKernel> kernels = [] {
        std::vector<TKernel> supported;
        for (const TKernelEntry& entry : Table) {
            if (KernelSupported(entry.Kernel)) {
                supported.push_back(entry.Kernel);
            }
        }
        return supported;
    }();
    return kernels;
}

TKernelChoice ChooseKernel(const char* named) {
    if (named == nullptr || *named == '\0') {
        // The last supported kernel is the most capable one that runs here.
        return {SupportedKernels().back(), {}};
    }
    const std::optional<TKernel> kernel = KernelNamed(named);
    if (!kernel) {
        return {std::nullopt, "KALVENTO_KERNEL=" + std::string(named) +
                                  " names no kernel of this build; its kernels are " +
                                  KnownKernels()};
    }
    // A known name that this processor cannot run is not refused; it quietly takes the best
    // supported kernel instead.
    return {KernelSupported(*kernel) ? *kernel : SupportedKernels().back(), {}};
}

TKernel ChosenKernel() noexcept {
    // The variable is read once per process; later changes to the environment have no effect.
    static const TKernel chosen = [] {
        const TKernelChoice choice = ChooseKernel(std::getenv("KALVENTO_KERNEL"));
        if (!choice.Kernel) {
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, choice.Refusal.c_str());
            std::exit(64);
        }
        return *choice.Kernel;
    }();
    return chosen;
}

}  // namespace kalvento
