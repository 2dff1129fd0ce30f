#pragma once

#include "cli/CommandLine.h"

namespace kalvento::cli {

// The exit statuses. A run stopped by a signal ends with 128 + its number.
inline constexpr int Done = 0;
inline constexpr int Refused = 1;  // a check failed, the answer was no
inline constexpr int FileError = 2;
inline constexpr int BadUsage = 64;

// The worse of two statuses: a stop over a file error over a refusal over done.
int WorseStatus(int first, int second) noexcept;

// Does what the command line asks for, tells the user on standard error and writes the results
// (verdicts, names) on standard output; returns the exit status.
int RunCommand(const TCommandLine& command);

}  // namespace kalvento::cli
