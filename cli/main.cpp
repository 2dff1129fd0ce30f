// kalvento-cli: KALVENTO's conversion, analysis and naming from a terminal or a script.

#include <unistd.h>

#include <iostream>

#include "cli/CommandLine.h"
#include "cli/TerminalHost.h"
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
constexpr int Stopped = 130;

int StatusOf(const TRunOutcome& outcome) {
    switch (outcome.End) {
        case TRunEnd::Completed:
            return Done;
        case TRunEnd::Stopped:
            return Stopped;
        case TRunEnd::Refused:
            return Refused;
        case TRunEnd::Declined:
            // Ctrl-C at the question ends the question, and is a stop all the same.
            return TTerminalHost::Interrupted() ? Stopped : Refused;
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
            std::cout << naming.OutputName << '\n';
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
    TTerminalHost::CatchInterrupts();
    const TRunOutcome outcome = RunConversion(host);
    if (outcome.End == TRunEnd::Stopped && !interactive) {
        std::cerr << TerminalLine(texts::StatusStopped) << std::endl;
    }
    return StatusOf(outcome);
}

}  // namespace

int main(int argc, char** argv) {
    PrepareProcess();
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
        std::cerr << "kalvento-cli: " << failure.what() << std::endl;
    }
    return FileError;
}
