#include "cli/CommandLine.h"

namespace kalvento::cli {

const char* const UsageText =
    "Usage: kalvento-cli [--to dos|unix|mac] [--yes] INPUT [OUTPUT]\n"
    "       kalvento-cli --analyse INPUT\n"
    "       kalvento-cli --name INPUT\n"
    "\n"
    "Copies INPUT to OUTPUT, turning every line break (CR LF, CR or LF) into the chosen one and\n"
    "folding every line at 80 bytes. The input ends at its end or at its first Ctrl+Z (0x1A).\n"
    "Without OUTPUT the name is INPUT with \"_new\" before its extension.\n"
    "\n"
    "  --to dos|unix|mac  the line break to write: CR LF (the default), LF or CR\n"
    "  --yes              replace an existing OUTPUT without asking\n"
    "  --analyse          tell which line break INPUT uses, from its first 83 bytes\n"
    "  --name             print the output name that INPUT would get\n"
    "  --help, --version  this text, the version\n"
    "  --                 what follows is a name, even if it begins with '-'\n"
    "\n"
    "An existing OUTPUT is replaced only after a yes on the terminal, or with --yes.\n"
    "Ctrl-C, SIGTERM or SIGHUP stops a conversion, also one that waits on a pipe; OUTPUT\n"
    "keeps what was converted up to then.\n"
    "\n"
    "Exit status: 0 done, 1 refused (a check failed or the answer was no), 2 a file error,\n"
    "130 stopped (128 + the signal's number: 143 for SIGTERM, 129 for SIGHUP), 64 bad usage.\n";

namespace {

std::optional<TLineBreakStyle> StyleNamed(const std::string& name) {
    if (name == "dos") {
        return TLineBreakStyle::MsDos;
    }
    if (name == "unix") {
        return TLineBreakStyle::Unix;
    }
    if (name == "mac") {
        return TLineBreakStyle::Macintosh;
    }
    return std::nullopt;
}

TParsedCommandLine Problem(std::string problem) {
    return {std::nullopt, std::move(problem)};
}

TParsedCommandLine Only(TAction action) {
    TCommandLine command;
    command.Action = action;
    return {command, {}};
}

}  // namespace

TParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    TCommandLine command;
    std::vector<std::string> names;
    bool namesOnly = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (namesOnly || argument.empty() || argument[0] != '-' || argument == "-") {
            names.push_back(argument);
        } else if (argument == "--") {
            namesOnly = true;
        } else if (argument == "--help" || argument == "-h") {
            return Only(TAction::Help);
        } else if (argument == "--version") {
            return Only(TAction::Version);
        } else if (argument == "--yes" || argument == "-y") {
            command.AssumeYes = true;
        } else if (argument == "--analyse" || argument == "--analyze") {
            command.Action = TAction::Analyse;
        } else if (argument == "--name") {
            command.Action = TAction::Name;
        } else if (argument == "--to" || argument.rfind("--to=", 0) == 0) {
            std::string value;
            if (argument == "--to") {
                if (++i == arguments.size()) {
                    return Problem("--to needs dos, unix or mac");
                }
                value = arguments[i];
            } else {
                value = argument.substr(5);
            }
            const std::optional<TLineBreakStyle> style = StyleNamed(value);
            if (!style) {
                return Problem("--to takes dos, unix or mac, not '" + value + "'");
            }
            command.Style = *style;
        } else {
            return Problem("unknown option '" + argument + "'");
        }
    }
    const std::size_t most = command.Action == TAction::Convert ? 2 : 1;
    if (names.empty()) {
        return Problem("no INPUT given");
    }
    if (names.size() > most) {
        return Problem("too many names");
    }
    command.Input = names[0];
    if (names.size() == 2) {
        command.Output = names[1];
    }
    return {command, {}};
}

}  // namespace kalvento::cli
