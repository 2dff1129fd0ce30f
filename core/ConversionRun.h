#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/ActionOutcome.h"
#include "core/CharacterRules.h"
#include "core/ConversionHost.h"
#include "core/TextBuffer.h"

namespace kalvento {

// Where a run reads: the file the host names, or standard input (for kalvento-cli's "-"), which
// needs no name, always exists and is read from where it stands.
enum class TInputFrom { NamedFile, StandardInput };

// Where a run writes: the file the host names; standard output, which needs no name and is never
// asked about; or a new file that replaces the input once it is complete and only then.
enum class TOutputTo { NamedFile, StandardOutput, ReplacedInput };

// How a run moves its bytes. The window keeps every default.
struct TConversionSettings {
    // The most the run reads or writes with one system call. The window keeps the classic 128;
    // kalvento-cli takes larger blocks, which change nothing but the speed.
    std::size_t BlockSize = TextBufferSize;
    TInputFrom Input = TInputFrom::NamedFile;
    TOutputTo Output = TOutputTo::NamedFile;
    // Fold whole characters of this set, never splitting one; none folds bytes, as the window.
    std::optional<TCharacterSet> WholeCharacters = {};
};

// The start button's whole job: check the names, ask before replacing an output, copy the input
// through the converter with progress and stop, and report. File failures are not caught here:
// the run closes its files, returns the window to idle and lets the failure go on unchanged.
// Otherwise it returns how it ended: refused (and by which check), declined, completed, stopped.
// The checks that concern a name apply to named files only; a stopped or failed replacement
// leaves the input as it was.
TRunOutcome RunConversion(TConversionHost& host, const TConversionSettings& settings = {});

// The whole percentage of the input read, rounded down; 100 once the count reaches the size, and
// for an input that was empty when measured but had bytes after all.
int ProgressPercent(std::int64_t bytesRead, std::int64_t size) noexcept;

}  // namespace kalvento
