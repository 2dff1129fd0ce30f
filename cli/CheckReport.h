#pragma once

#include <cstddef>
#include <optional>

#include "cli/CommandLine.h"
#include "cli/FileTarget.h"
#include "cli/Rules.h"
#include "core/convert/LineBreakCounts.h"

namespace kalvento::cli {

// --check -v names the first few lines of each kind, then counts the rest.
inline constexpr std::size_t PlacesReported = 5;

// What a check of a file's counts against its target found: whether a conversion would change
// it, and the line break it would have (none: its own, where it has none).
struct TCheckVerdict {
    bool WouldChange = false;
    std::optional<TLineBreakStyle> Style = {};
    TConversionEnds Ends = {};
};
TCheckVerdict CheckAgainst(const TLineBreakCounts& counts, const TFileTarget& target);

// --check -v: where the file differs from its target, in lines that editors and CI read,
// FILE:LINE: what, on standard error; and where its rules disagree.
void ReportPlaces(const TFileArgument& file, const TLineBreakCounts& counts,
                  const TRuledTarget& ruled, const TCheckVerdict& verdict, bool columns);

}  // namespace kalvento::cli
