#pragma once

#include <string>

#include "cli/CommandLine.h"

namespace kalvento::cli {

// kalvento-cli's commands, one file each; every one tells the user on standard error, writes its
// results on standard output, and returns the exit status.

int ConvertOne(const TCommandLine& command);   // INPUT [OUTPUT], and the filter (ConvertCommand)
int ConvertEach(const TCommandLine& command);  // --auto, --in-place (BatchCommand)
int AnalyseEach(const TCommandLine& command);  // --analyse (AnalyseCommand)
int NameEach(const TCommandLine& command);     // --name (NameCommand)
int InfoEach(const TCommandLine& command);     // --info (InfoCommand)
int CheckEach(const TCommandLine& command);    // --check (CheckCommand)

// How a file's name appears in messages and results.
std::string Shown(const TFileArgument& file, int descriptor);

// What a message about a FILE begins with: its name, for one file as for several.
std::string MessagePrefix(const TFileArgument& file);

// A result line on standard output: with several files, the file's name first.
void PrintResult(const TCommandLine& command, const TFileArgument& file, const std::string& text);

}  // namespace kalvento::cli
