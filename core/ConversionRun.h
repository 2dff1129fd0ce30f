#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ActionOutcome.h"
#include "core/ConversionHost.h"
#include "core/TextBuffer.h"

namespace kalvento {

// How a run moves its bytes.
struct TConversionSettings {
    // The most the run reads or writes with one system call. The window keeps the classic 128;
    // kalvento-cli takes larger blocks, which change nothing but the speed.
    std::size_t BlockSize = TextBufferSize;
};

// The start button's whole job: check the names, ask before replacing an output, copy the input
// through the converter with progress and stop, and report. File failures are not caught here:
// the run closes its files, returns the window to idle and lets the failure go on unchanged.
// Otherwise it returns how it ended: refused (and by which check), declined, completed, stopped.
TRunOutcome RunConversion(TConversionHost& host, const TConversionSettings& settings = {});

// The whole percentage of the input read, rounded down; 100 once the count reaches the size, and
// for an input that was empty when measured but had bytes after all.
int ProgressPercent(std::int64_t bytesRead, std::int64_t size) noexcept;

}  // namespace kalvento
