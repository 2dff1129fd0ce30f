/*
 * Reports reading progress as whole percentages, each shown once. Each Step shows the percentage
 * of the count it was due at, then counts down to the first count that shows a higher one.
 */
#include "core/actions/ProgressSteps.h"

#include <algorithm>

namespace kalvento {

namespace {

__extension__ using TWideCount = unsigned __int128;  // counts times 100 need more than 64 bits

// The first count whose percentage is at least the given one.
std::int64_t FirstCountShowing(int percent, std::int64_t size) noexcept {
    const TWideCount scaled = static_cast<TWideCount>(percent) * static_cast<TWideCount>(size);
    return static_cast<std::int64_t>((scaled + 99) / 100);
}

}  // namespace

// A size of zero gets its step at the first byte, which then shows 100. No size puts the step out
// of reach at the int64 maximum.
TProgressSteps::TProgressSteps(std::optional<std::int64_t> size) noexcept
    : FSize(size.value_or(0)),
      FNextStep(!size       ? std::numeric_limits<std::int64_t>::max()
                : *size > 0 ? std::max<std::int64_t>(1, FirstCountShowing(1, *size))
                            : 1),
      FUntilNextStep(FNextStep) {}

void TProgressSteps::Step(TConversionHost& host) {
    const std::int64_t bytesRead = FNextStep;
    const int percent = ProgressPercent(bytesRead, FSize);
    host.ShowProgress(percent);
    // For a size of 50 the first step comes at 1 byte and shows 2%. The next step is due at 2
    // bytes, ceil(3 * 50 / 100), so 1% is never shown.
    FNextStep = percent >= 100 ? std::numeric_limits<std::int64_t>::max()
                               : FirstCountShowing(percent + 1, FSize);
    FUntilNextStep = FNextStep - bytesRead;
}

int ProgressPercent(std::int64_t bytesRead, std::int64_t size) noexcept {
    if (size <= 0) {
        return 100;  // the input grew after it was measured empty
    }
    if (bytesRead <= 0) {
        return 0;
    }
    const TWideCount percent =
        static_cast<TWideCount>(bytesRead) * 100 / static_cast<TWideCount>(size);
    return percent > static_cast<TWideCount>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(percent);
}

}  // namespace kalvento
