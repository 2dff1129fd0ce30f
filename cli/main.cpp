// kalvento-cli: KALVENTO's conversion, analysis and naming from a terminal or a script.

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "cli/Actions.h"
#include "cli/CommandLine.h"
#include "cli/Messages.h"
#include "core/Version.h"
#include "core/actions/ProcessSetup.h"
#include "core/file/FileErrors.h"

using namespace kalvento;
using namespace kalvento::cli;

namespace {

// Runs what the command line asks for; `results`: whether it writes results on standard output
// (everything but the usage and the version).
int RunCommandLine(int argc, char** argv, bool& results) {
    const TParsedCommandLine parsed = ParseCommandLine(argc, argv, ::isatty(STDIN_FILENO) == 1);
    if (!parsed.Command) {
        std::cerr << MessageStart() << parsed.Problem << '\n'
                  << MessageStart() << _("Try 'kalvento-cli --help'.") << '\n';
        return BadUsage;
    }
    if (parsed.Command->Action == TAction::Help) {
        std::cout << UsageText();
        return Done;
    }
    if (parsed.Command->Action == TAction::Version) {
        std::cout << "kalvento-cli (KALVENTO) " << Version << '\n';
        return Done;
    }
    results = true;
    return RunCommand(*parsed.Command);
}

// Standard output at the end, checked as the GNU tools check it: a result that could not be
// written is a failure, not a success. A closed standard output that nothing was written to is
// no failure. The system's error number, or 0 when all went out.
int CloseStandardOutput() {
    const bool pending = __fpending(stdout) > 0;
    // A write that failed earlier left only a flag in the stream; its number is the last error.
    const int earlier = std::ferror(stdout) != 0 ? errno : 0;
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const int error = errno != 0 ? errno : earlier != 0 ? earlier : EIO;
        std::fclose(stdout);
        return error;
    }
    if (std::fclose(stdout) != 0 && (pending || errno != EBADF)) {
        return errno;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareProcess();
    InitialiseMessages();
    bool results = false;
    int status = RunCommandLine(argc, argv, results);
    if (const int error = CloseStandardOutput(); error != 0) {
        // A reader that has gone (head, a pager that quit) wanted no more: the usage, the version
        // and the answers of the queries go quietly, as ls --help | head does.
        if (error != EPIPE) {
            std::cerr << MessageStart() << _("standard output") << ": "
                      << FileErrorMessage(InOutErrorFromSystem(error)) << std::endl;
        }
        // The usage or the version not read to its end fails nothing; results not taken do.
        if ((results || error != EPIPE) && (status == Done || status == Refused)) {
            status = FileError;
        }
    }
    return status;
}
