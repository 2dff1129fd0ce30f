/*
 * Builds how files appear in output: standard streams as "-", others through ShownName for the
 * descriptor written to, so messages and results each format names for their own stream.
 */
#include "cli/Commands.h"

#include <unistd.h>

#include <iostream>

#include "cli/OutputCapture.h"
#include "cli/TerminalText.h"

namespace kalvento::cli {

std::string Shown(const TFileArgument& file, int descriptor) {
    return file.Standard ? std::string("-") : ShownName(file.Name, descriptor);
}

std::string MessagePrefix(const TFileArgument& file) {
    return Shown(file, STDERR_FILENO);
}

void PrintResult(const TCommandLine& command, const TFileArgument& file, const std::string& text) {
    // Only a single named file without -r prints the bare text; several files, or a folder walk
    // that may find many, need the name to tell results apart.
    if (command.Files.size() > 1 || command.Recursive) {
        Results() << Shown(file, STDOUT_FILENO) << ": ";
    }
    Results() << text << '\n';
}

}  // namespace kalvento::cli
