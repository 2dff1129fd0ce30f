// kalvento-cli: KALVENTO's conversion, analysis and naming from a terminal or a script.

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "cli/CommandLine.h"
#include "cli/StopSignals.h"
#include "cli/TerminalHost.h"
#include "cli/TerminalText.h"
#include "core/ConversionRun.h"
#include "core/CoreTexts.h"
#include "core/FileErrors.h"
#include "core/LineBreakAnalysis.h"
#include "core/OutputNaming.h"
#include "core/ProcessSetup.h"

using namespace kalvento;
using namespace kalvento::cli;

namespace {

constexpr int Done = 0;
constexpr int Refused = 1;
constexpr int FileError = 2;
constexpr int BadUsage = 64;

// The block of kalvento-cli's reads and writes: large enough that system calls cost next to
// nothing, small enough that both buffers stay in the processor's caches. 16 KiB blocks took a
// fifth longer; 128 KiB, 256 KiB and 1 MiB blocks were no faster.
constexpr std::size_t CliBlockSize = 64 * 1024;

int StatusOf(const TRunOutcome& outcome) {
    switch (outcome.End) {
        case TRunEnd::Completed:
            return Done;
        case TRunEnd::Stopped:
            return StoppedStatus();
        case TRunEnd::Refused:
            return Refused;
        case TRunEnd::Declined:
            // A stop signal at the question ends the question, and is a stop all the same.
            return StopSignal() != 0 ? StoppedStatus() : Refused;
    }
    return Refused;
}

int Run(const TCommandLine& command) {
    const bool interactive = ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
    TTerminalHost host({command.Input, command.Output.value_or(""), command.Style,
                        command.AssumeYes, interactive});
    switch (command.Action) {
        case TAction::Analyse: {
            const TAnalysisOutcome analysis = AnalyseInputFile(host);
            if (analysis.Refusal) {
                return Refused;
            }
            std::cout << TerminalLine(texts::AnalysisVerdict(analysis.Verdict)) << '\n';
            return Done;
        }
        case TAction::Name: {
            const TNamingOutcome naming = DeriveCheckedOutputName(host);
            if (naming.Refusal) {
                return Refused;
            }
            std::cout << ShownName(naming.OutputName, STDOUT_FILENO) << '\n';
            return Done;
        }
        case TAction::Convert:
            break;
        case TAction::Help:
        case TAction::Version:
            return BadUsage;
    }
    if (!command.Output) {
        // The same checks and name as the window's auto-set button.
        const TNamingOutcome naming = AutoSetOutputName(host);
        if (naming.Refusal) {
            return Refused;
        }
    }
    CatchStopSignals();
    const TRunOutcome outcome = RunConversion(host, {.BlockSize = CliBlockSize});
    if (outcome.End == TRunEnd::Stopped && !interactive) {
        std::cerr << TerminalLine(texts::StatusStopped) << std::endl;
    }
    return StatusOf(outcome);
}

int RunCommandLine(int argc, char** argv) {
    const TParsedCommandLine parsed = ParseCommandLine({argv + std::min(argc, 1), argv + argc});
    if (!parsed.Command) {
        std::cerr << "kalvento-cli: " << parsed.Problem << "\nTry 'kalvento-cli --help'.\n";
        return BadUsage;
    }
    if (parsed.Command->Action == TAction::Help) {
        std::cout << UsageText;
        return Done;
    }
    if (parsed.Command->Action == TAction::Version) {
        std::cout << "kalvento-cli (KALVENTO) 1.22\n";
        return Done;
    }
    try {
        return Run(*parsed.Command);
    } catch (const EInOutError& failure) {
        std::cerr << "kalvento-cli: " << failure.what() << std::endl;
    } catch (const EFOpenError& failure) {
        std::cerr << "kalvento-cli: "
                  << FOpenErrorMessage(ShownName(failure.FileName(), STDERR_FILENO)) << std::endl;
    }
    return FileError;
}

// Standard output at the end, checked as the GNU tools check it: a result that could not be
// written is a failure, not a success. A closed standard output that nothing was written to is
// no failure. The system's error number, or 0 when all went out.
int CloseStandardOutput() {
    const bool pending = __fpending(stdout) > 0;
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const int error = errno != 0 ? errno : EIO;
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
    int status = RunCommandLine(argc, argv);
    if (const int error = CloseStandardOutput(); error != 0) {
        std::cerr << "kalvento-cli: 標準出力: " << InOutErrorFromSystem(error).what() << std::endl;
        if (status == Done || status == Refused) {
            status = FileError;
        }
    }
    return status;
}
