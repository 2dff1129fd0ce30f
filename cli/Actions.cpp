#include "cli/Actions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <optional>
#include <string>

#include "cli/Messages.h"
#include "cli/StopSignals.h"
#include "cli/TerminalHost.h"
#include "cli/TerminalText.h"
#include "core/ConversionRun.h"
#include "core/FileErrors.h"
#include "core/InputFileCheck.h"
#include "core/LeadByteSet.h"
#include "core/LineBreakAnalysis.h"
#include "core/LineBreakCounts.h"
#include "core/OutputNaming.h"
#include "core/TextFileReader.h"

namespace kalvento::cli {

namespace {

// The block of kalvento-cli's reads and writes: large enough that system calls cost next to
// nothing, small enough that both buffers stay in the processor's caches. 16 KiB blocks took a
// fifth longer; 128 KiB, 256 KiB and 1 MiB blocks were no faster.
constexpr std::size_t CliBlockSize = 64 * 1024;

// The characters --whole-characters keeps whole: those of --encoding, else of the locale.
std::optional<TCharacterSet> WholeCharacters(const TCommandLine& command) {
    if (!command.WholeCharacters) {
        return std::nullopt;
    }
    const TEncoding encoding = command.Encoding.value_or(
        SystemLeadByteSet().Empty() ? TEncoding::Utf8 : TEncoding::ShiftJis);
    return encoding == TEncoding::Utf8 ? TCharacterSet::Utf8 : TCharacterSet::ShiftJis;
}

bool IsTerminal(int descriptor) {
    return ::isatty(descriptor) == 1;
}

// One line on standard error: the program's name, the file's where there are several, the text.
void Tell(const std::string& shownFile, const std::string& text) {
    std::cerr << MessageStart(shownFile) << text << std::endl;
}

// How a file's name appears in messages and results.
std::string Shown(const TFileArgument& file, int descriptor) {
    return file.Standard ? std::string("-") : ShownName(file.Name, descriptor);
}

// The attributes -p gives the output: those of a plain-file input, taken before the run.
std::optional<struct stat> PlainFileAttributes(const TFileArgument& input) {
    struct stat info {};
    const int status =
        input.Standard ? ::fstat(STDIN_FILENO, &info) : ::stat(input.Name.c_str(), &info);
    if (status != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return info;
}

// As cp -p does: the permission bits and the times, for a plain-file output. What cannot be
// kept is a warning; the output stays as it is.
void Preserve(const struct stat& input, const std::string& outputName, const std::string& prefix) {
    struct stat output {};
    if (::stat(outputName.c_str(), &output) != 0 || !S_ISREG(output.st_mode)) {
        return;
    }
    const timespec times[2] = {input.st_atim, input.st_mtim};
    if (::chmod(outputName.c_str(), input.st_mode & 07777) != 0 ||
        ::utimensat(AT_FDCWD, outputName.c_str(), times, 0) != 0) {
        Tell(prefix, Format(_("warning: cannot keep the permissions and times of %s: %s"),
                            ShownName(outputName, STDERR_FILENO).c_str(),
                            FileErrorMessage(InOutErrorFromSystem(errno)).c_str()));
    }
}

// One conversion, what it tells the user, and its status.
struct TConversionTask {
    TFileArgument Input = {};
    TFileArgument Output = {};  // its name is empty when the input is replaced
    TOutputTo OutputTo = TOutputTo::NamedFile;
    std::string Prefix = {};  // the input's name, where there are several files
};

int Convert(const TCommandLine& command, const TConversionTask& task) {
    const bool toStandardOutput = task.OutputTo == TOutputTo::StandardOutput;
    TTerminalHost host({
        .InputName = task.Input.Name,
        .OutputName = task.Output.Name,
        .Style = command.Style,
        .AssumeYes = command.AssumeYes,
        // The terminal's input is the data when the input is standard input.
        .CanAsk = IsTerminal(STDIN_FILENO) && IsTerminal(STDERR_FILENO) && !task.Input.Standard,
        .ShowsProgress = IsTerminal(STDERR_FILENO) && !toStandardOutput,
        .ProgressLabel = task.Prefix.empty() ? _("converting") : task.Prefix,
    });
    const TConversionSettings settings{
        .BlockSize = CliBlockSize,
        .Input = task.Input.Standard ? TInputFrom::StandardInput : TInputFrom::NamedFile,
        .Output = task.OutputTo,
        .WholeCharacters = WholeCharacters(command),
    };
    const std::optional<struct stat> before =
        command.Preserve ? PlainFileAttributes(task.Input) : std::nullopt;
    try {
        const TRunOutcome outcome = RunConversion(host, settings);
        switch (outcome.End) {
            case TRunEnd::Refused:
                Tell(task.Prefix, RefusalMessage(*outcome.Refusal));
                return Refused;
            case TRunEnd::Declined:
                // A stop signal at the question ends the question, and is a stop all the same.
                return StopSignal() != 0 ? StoppedStatus() : Refused;
            case TRunEnd::Stopped:
                Tell(task.Prefix, _("conversion stopped"));
                return StoppedStatus();
            case TRunEnd::Completed:
                break;
        }
    } catch (const EInOutError& failure) {
        Tell(task.Prefix, FileErrorMessage(failure));
        return FileError;
    } catch (const EFOpenError& failure) {
        Tell(task.Prefix, Format(_("cannot open file %s"),
                                 ShownName(failure.FileName(), STDERR_FILENO).c_str()));
        return FileError;
    }
    if (before) {
        const std::string& output =
            task.OutputTo == TOutputTo::ReplacedInput ? task.Input.Name : task.Output.Name;
        if (task.OutputTo != TOutputTo::StandardOutput) {
            Preserve(*before, output, task.Prefix);
        }
    }
    if (!command.Quiet) {
        Tell(task.Prefix, _("conversion complete"));
    }
    return Done;
}

// A host for the checks of the analysis and the naming: the input's name, nothing else.
TTerminalHost CheckingHost(const TFileArgument& input) {
    return TTerminalHost({.InputName = input.Name});
}

// INPUT [OUTPUT]: as before, and "-" for the standard streams.
int ConvertOne(const TCommandLine& command) {
    TConversionTask task;
    task.Input = command.Files[0];
    if (command.Files.size() == 2) {
        task.Output = command.Files[1];
    } else if (task.Input.Standard) {
        task.Output = {"-", true};  // a filter: standard input to standard output
    } else {
        TTerminalHost host = CheckingHost(task.Input);
        // The same checks and name as the window's auto-set button.
        const TNamingOutcome naming = DeriveCheckedOutputName(host);
        if (naming.Refusal) {
            Tell({}, RefusalMessage(*naming.Refusal));
            return Refused;
        }
        task.Output = {naming.OutputName, false};
    }
    task.OutputTo = task.Output.Standard ? TOutputTo::StandardOutput : TOutputTo::NamedFile;
    return Convert(command, task);
}

// The one line that ends a conversion of several files.
void Summarise(const TCommandLine& command, int total, int converted, int refused, int failed,
               bool stopped) {
    if (command.Quiet && converted == total) {
        return;
    }
    const auto count = static_cast<unsigned long>(total);
    const char* format =
        stopped
            ? ::ngettext("stopped: %1$d of %2$d file converted, %3$d refused, %4$d failed",
                         "stopped: %1$d of %2$d files converted, %3$d refused, %4$d failed", count)
            : ::ngettext("%1$d of %2$d file converted, %3$d refused, %4$d failed",
                         "%1$d of %2$d files converted, %3$d refused, %4$d failed", count);
    Tell({}, Format(format, converted, total, refused, failed));
}

// Why a FILE of --in-place is refused before the run, if it is.
std::optional<std::string> InPlaceRefusal(const TCommandLine& command, const TFileArgument& file) {
    if (file.Standard) {
        return _("standard input cannot be converted in place");
    }
    struct stat info {};
    if (::stat(file.Name.c_str(), &info) != 0) {
        return std::nullopt;  // the run's own check tells that it is missing
    }
    if (S_ISDIR(info.st_mode)) {
        return std::nullopt;  // and that a folder is no input file
    }
    if (!S_ISREG(info.st_mode)) {
        return _("not a plain file: only a plain file can be converted in place");
    }
    if (info.st_nlink > 1 && !command.AssumeYes) {
        const auto others = static_cast<unsigned long>(info.st_nlink - 1);
        return Format(::ngettext("has %lu more name (a hard link), which would keep the old "
                                 "text; --yes converts it all the same",
                                 "has %lu more names (hard links), which would keep the old "
                                 "text; --yes converts it all the same",
                                 others),
                      others);
    }
    return std::nullopt;
}

// --auto and --in-place: every FILE in turn, past the ones that fail, until a stop.
int ConvertEach(const TCommandLine& command) {
    const bool inPlace = command.Action == TAction::InPlace;
    int status = Done;
    int converted = 0;
    int refused = 0;
    int failed = 0;
    bool stopped = false;
    for (const TFileArgument& file : command.Files) {
        TConversionTask task;
        task.Input = file;
        task.Prefix = Shown(file, STDERR_FILENO);
        int fileStatus = Done;
        if (inPlace) {
            task.OutputTo = TOutputTo::ReplacedInput;
            if (const std::optional<std::string> refusal = InPlaceRefusal(command, file)) {
                Tell(task.Prefix, *refusal);
                fileStatus = Refused;
            }
        } else if (file.Standard) {
            Tell(task.Prefix, _("standard input has no name to derive an output name from"));
            fileStatus = Refused;
        } else {
            TTerminalHost host = CheckingHost(file);
            const TNamingOutcome naming = DeriveCheckedOutputName(host);
            if (naming.Refusal) {
                Tell(task.Prefix, RefusalMessage(*naming.Refusal));
                fileStatus = Refused;
            }
            task.Output = {naming.OutputName, false};
        }
        if (fileStatus == Done) {
            fileStatus = Convert(command, task);
        }
        status = WorseStatus(status, fileStatus);
        converted += fileStatus == Done ? 1 : 0;
        refused += fileStatus == Refused ? 1 : 0;
        failed += fileStatus == FileError ? 1 : 0;
        if (fileStatus > FileError) {
            stopped = true;
            break;
        }
    }
    Summarise(command, static_cast<int>(command.Files.size()), converted, refused, failed, stopped);
    return status;
}

// What a message about one of several FILEs begins with: its name; nothing when there is one.
std::string MessagePrefix(const TCommandLine& command, const TFileArgument& file) {
    return command.Files.size() > 1 ? Shown(file, STDERR_FILENO) : std::string();
}

// A result line on standard output: with several files, the file's name first.
void PrintResult(const TCommandLine& command, const TFileArgument& file, const std::string& text) {
    if (command.Files.size() > 1) {
        std::cout << Shown(file, STDOUT_FILENO) << ": ";
    }
    std::cout << text << '\n';
}

// --analyse: each FILE's verdict; "-" analyses what standard input holds first.
int AnalyseEach(const TCommandLine& command) {
    int status = Done;
    for (const TFileArgument& file : command.Files) {
        const std::string prefix = MessagePrefix(command, file);
        try {
            TAnalysisOutcome analysis;
            if (file.Standard) {
                TTextFileReader reader;
                reader.OpenStandardInput();
                analysis.Verdict = DetectLineBreakStyle(ReadAnalysisSample(reader));
                reader.CloseReader();
            } else {
                TTerminalHost host = CheckingHost(file);
                analysis = AnalyseInputFile(host);
            }
            if (analysis.Refusal) {
                Tell(prefix, RefusalMessage(*analysis.Refusal));
                status = WorseStatus(status, Refused);
                continue;
            }
            PrintResult(command, file, VerdictText(analysis.Verdict));
        } catch (const EInOutError& failure) {
            Tell(prefix, FileErrorMessage(failure));
            status = WorseStatus(status, FileError);
        }
    }
    return status;
}

// --name: the output name each FILE would get, after the same checks.
int NameEach(const TCommandLine& command) {
    int status = Done;
    for (const TFileArgument& file : command.Files) {
        const std::string prefix = MessagePrefix(command, file);
        if (file.Standard) {
            Tell(prefix, _("standard input has no name to derive an output name from"));
            status = WorseStatus(status, Refused);
            continue;
        }
        TTerminalHost host = CheckingHost(file);
        const TNamingOutcome naming = DeriveCheckedOutputName(host);
        if (naming.Refusal) {
            Tell(prefix, RefusalMessage(*naming.Refusal));
            status = WorseStatus(status, Refused);
            continue;
        }
        PrintResult(command, file, ShownName(naming.OutputName, STDOUT_FILENO));
    }
    return status;
}

// The counts of a FILE, or why there are none: a refusal (1) or a file error (2).
struct TCounted {
    std::optional<TLineBreakCounts> Counts;
    int Status = Done;
};

TCounted CountFile(const TCommandLine& command, const TFileArgument& file,
                   const std::string& prefix, int missingStatus) {
    try {
        if (file.Standard) {
            return {CountStandardInputLineBreaks(WholeCharacters(command)), Done};
        }
        TTerminalHost host = CheckingHost(file);
        if (const TCheckedInput input = CheckInputFile(host); input.Refusal) {
            Tell(prefix, RefusalMessage(*input.Refusal));
            return {std::nullopt, missingStatus};
        }
        return {CountLineBreaks(file.Name, WholeCharacters(command)), Done};
    } catch (const EInOutError& failure) {
        Tell(prefix, FileErrorMessage(failure));
        return {std::nullopt, FileError};
    }
}

// --info: one line per FILE, its name and its counts.
int InfoEach(const TCommandLine& command) {
    int status = Done;
    for (const TFileArgument& file : command.Files) {
        const TCounted counted = CountFile(command, file, MessagePrefix(command, file), Refused);
        status = WorseStatus(status, counted.Status);
        if (!counted.Counts) {
            continue;
        }
        const TLineBreakCounts& c = *counted.Counts;
        std::cout << Shown(file, STDOUT_FILENO) << " crlf=" << c.CrLf << " lf=" << c.Lf
                  << " cr=" << c.Cr << " lines=" << c.Lines << " longest=" << c.Longest
                  << " over80=" << c.Over80;
        if (c.EndMarkAt) {
            std::cout << " eof=" << *c.EndMarkAt;
        }
        if (command.WholeCharacters) {
            std::cout << " split=" << c.Split;
        }
        std::cout << '\n';
    }
    return status;
}

// --check: writes nothing, names the FILEs that a conversion would change; 1 when there are any,
// 2 when a FILE cannot be read.
int CheckEach(const TCommandLine& command) {
    int status = Done;
    for (const TFileArgument& file : command.Files) {
        const TCounted counted = CountFile(command, file, MessagePrefix(command, file), FileError);
        status = WorseStatus(status, counted.Status);
        if (counted.Counts && ConversionWouldChange(*counted.Counts, command.Style)) {
            std::cout << Shown(file, STDOUT_FILENO) << '\n';
            status = WorseStatus(status, Refused);
        }
    }
    return status;
}

}  // namespace

int WorseStatus(int first, int second) noexcept {
    return first > second ? first : second;  // 0, 1, 2, then 128 + a signal's number
}

int RunCommand(const TCommandLine& command) {
    switch (command.Action) {
        case TAction::Convert:
            CatchStopSignals();
            return ConvertOne(command);
        case TAction::Auto:
        case TAction::InPlace:
            CatchStopSignals();
            return ConvertEach(command);
        case TAction::Analyse:
            return AnalyseEach(command);
        case TAction::Name:
            return NameEach(command);
        case TAction::Info:
            return InfoEach(command);
        case TAction::Check:
            return CheckEach(command);
        case TAction::Help:
        case TAction::Version:
            break;
    }
    return BadUsage;
}

}  // namespace kalvento::cli
