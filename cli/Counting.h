#pragma once

#include <optional>
#include <string>

#include "cli/Actions.h"
#include "cli/CommandLine.h"
#include "core/actions/FileInfo.h"

namespace kalvento::cli {

// The counts of a FILE, or why there are none: a refusal (1) or a file error (2).
struct TCounted {
    std::optional<TLineBreakCounts> Counts;
    int Status = Done;
};

// The counts of a FILE for --info (describe: what its text is too) or --check, or why there are
// none, told with the prefix.
TCounted CountFile(const TCommandLine& command, const TFileArgument& file,
                   const std::string& prefix, bool describe);

}  // namespace kalvento::cli
