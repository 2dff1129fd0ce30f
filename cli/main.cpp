// kalvento-cli: KALVENTO's conversion, analysis and naming from a terminal or a script.

#include <unistd.h>

#include <clocale>
#include <csignal>
#include <iostream>

#include "CommandLine.h"
#include "ConversionRun.h"
#include "FileErrors.h"
#include "LeadByteSet.h"
#include "LineBreakAnalysis.h"
#include "OutputNaming.h"
#include "TerminalHost.h"

using namespace kalvento;
using namespace kalvento::cli;

namespace {

constexpr int Done = 0;
constexpr int Refused = 1;
constexpr int FileError = 2;
constexpr int BadUsage = 64;
constexpr int Stopped = 130;

int Run(const TCommandLine& command) {
    const bool interactive = ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
    TTerminalHost host({command.Input, command.Output.value_or(""), command.Style,
                        command.AssumeYes, command.Action == TAction::Analyse, interactive});
    switch (command.Action) {
        case TAction::Analyse:
            AnalyseLineBreaks(host);
            return host.ResultShown() ? Done : Refused;
        case TAction::Name:
            AutoSetOutputName(host);
            if (!host.OutputNameSet()) {
                return Refused;
            }
            std::cout << host.OutputName() << '\n';
            return Done;
        case TAction::Convert:
            break;
        case TAction::Help:
        case TAction::Version:
            return BadUsage;
    }
    if (!command.Output) {
        AutoSetOutputName(host);  // the same checks and name as the window's auto-set button
        if (!host.OutputNameSet()) {
            return Refused;
        }
    }
    TTerminalHost::CatchInterrupts();
    RunConversion(host);
    if (!host.RunStarted()) {
        return TTerminalHost::Interrupted() ? Stopped : Refused;
    }
    if (host.StopRequested()) {
        if (!interactive) {
            std::cerr << host.LastStatus() << std::endl;
        }
        return Stopped;
    }
    return Done;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    FixSystemLeadByteSet();
    std::signal(SIGPIPE, SIG_IGN);  // a pipe that closes under the writer is an error, not death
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
