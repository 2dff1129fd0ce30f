#pragma once

#include <optional>
#include <string>

#include "cli/Actions.h"
#include "cli/CommandLine.h"
#include "core/actions/FileInfo.h"
#include "core/file/FileDescriptor.h"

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

// What a query says of a FILE that leads through another user's symbolic link, as the
// conversions say it: the link is not followed, and the FILE is refused.
std::string AnotherUsersLinkText();

// A named FILE opened for a query through this user's and root's links alone, as a conversion
// opens it; none where it leads through another user's link, which is told. Raises EInOutError.
std::optional<TFileDescriptor> OpenForAQuery(const TFileArgument& file, const std::string& prefix);

// Where --check -v wants its lines placed: how many of each kind, and the limit of
// max_line_length (0: none).
struct TReportSettings {
    std::size_t Places = 0;
    int Limit = 0;
};

// The counts of a FILE for --info (describe: what its text is too) or --check, or why there are
// none, told with the prefix.
TCounted CountFile(const TCommandLine& command, const TFileArgument& file,
                   const std::string& prefix, bool describe, const TReportSettings& report = {});

}  // namespace kalvento::cli
