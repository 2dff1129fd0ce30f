#pragma once

#include <optional>
#include <string>

#include "cli/Actions.h"
#include "cli/CommandLine.h"
#include "core/actions/FileInfo.h"

namespace kalvento::cli {

// The counts of a FILE, or why there are none: a refusal (1) or a file error (2).
struct TCounted {
    std::optional<TLineBreakCounts> Counts = {};
    int Status = Done;
    bool Skipped = false;  // found in a folder and left alone quietly, for its bytes
};

// Whether a reason to leave a file alone lies in its bytes: what a file found by --recursive is
// skipped for quietly (a tree full of images is no error).
bool LeftAloneForItsBytes(TLeftAlone reason) noexcept;

// The counts of a FILE for --info (describe: what its text is too) or --check, or why there are
// none, told with the prefix.
TCounted CountFile(const TCommandLine& command, const TFileArgument& file,
                   const std::string& prefix, bool describe);

}  // namespace kalvento::cli
