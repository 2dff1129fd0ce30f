#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "core/actions/ConversionHost.h"

namespace kalvento {

// The whole percentage of the input read, rounded down; 100 once the count reaches the size, and
// for an input that was empty when measured but had bytes after all.
int ProgressPercent(std::int64_t bytesRead, std::int64_t size) noexcept;

// Counts the bytes read and tells the host each new percentage once; a countdown to the next
// step, so that no byte pays for a division.
class TProgressSteps {
public:
    // The run has shown 0 already; the first step is the first byte whose share is above it.
    // Without a size there are no steps: nobody knows how far the run has come.
    explicit TProgressSteps(std::optional<std::int64_t> size) noexcept;

    // How many more bytes may be read before the next percentage is due.
    std::int64_t BytesBeforeStep() const noexcept { return FUntilNextStep; }

    // Counts bytes read, at most BytesBeforeStep() of them.
    void Count(TConversionHost& host, std::int64_t bytes = 1) {
        FUntilNextStep -= bytes;
        if (FUntilNextStep == 0) [[unlikely]] {
            Step(host);
        }
    }

private:
    // Out of line: a hundred calls a run.
    [[gnu::noinline]] void Step(TConversionHost& host);

    std::int64_t FSize;
    std::int64_t FNextStep;
    std::int64_t FUntilNextStep;
};

}  // namespace kalvento
