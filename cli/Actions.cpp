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
#include "core/actions/ConversionRun.h"
#include "core/actions/FileInfo.h"
#include "core/actions/InputFileCheck.h"
#include "core/actions/LineBreakAnalysis.h"
#include "core/actions/OutputNaming.h"
#include "core/file/FileErrors.h"
#include "core/file/TextFileReader.h"
#include "core/replace/ReplacementGroup.h"
#include "core/replace/RunInputs.h"
#include "core/replace/TextCheck.h"
#include "core/text/LeadByteSet.h"

namespace kalvento::cli {

namespace {

// The block of kalvento-cli's reads and writes: large enough that system calls cost next to
// nothing, small enough that both buffers stay in the processor's caches. 16 KiB blocks took a
// fifth longer; 128 KiB, 256 KiB and 1 MiB blocks were no faster.
constexpr std::size_t CliBlockSize = 64 * 1024;

// One line on standard error: the program's name, the file's where there are several, the text.
void Tell(const std::string& shownFile, const std::string& text) {
    std::cerr << MessageStart(shownFile) << text << std::endl;
}

// The characters --whole-characters keeps whole: those of --encoding, else those found in each
// file, the locale's where neither UTF-8 nor Shift-JIS fits.
struct TCharacterChoice {
    std::optional<TCharacterSet> Characters;  // the set, or the fallback when found per file
    bool FindCharacters = false;
};

TCharacterChoice WholeCharacters(const TCommandLine& command) {
    if (!command.WholeCharacters) {
        return {};
    }
    const TEncoding encoding = command.Encoding.value_or(
        SystemLeadByteSet().Empty() ? TEncoding::Utf8 : TEncoding::ShiftJis);
    return {encoding == TEncoding::Utf8 ? TCharacterSet::Utf8 : TCharacterSet::ShiftJis,
            !command.Encoding.has_value()};
}

const char* EncodingName(TCharacterSet set) {
    return set == TCharacterSet::Utf8 ? "UTF-8" : "Shift-JIS";
}

// A file folded or counted by characters that holds bytes of none: each counts alone, and the
// user is told how many, for the file named.
void WarnOfInvalidBytes(const std::string& name, std::optional<TCharacterSet> characters,
                        std::int64_t invalid) {
    if (!characters || invalid == 0) {
        return;
    }
    const auto count = static_cast<unsigned long>(invalid);
    Tell(name,
         Format(::ngettext("warning: %lu byte is no %s character; it counts alone",
                           "warning: %lu bytes are no %s character; each counts alone", count),
                count, EncodingName(*characters)));
}

bool IsTerminal(int descriptor) {
    return ::isatty(descriptor) == 1;
}

// How a file's name appears in messages and results.
std::string Shown(const TFileArgument& file, int descriptor) {
    return file.Standard ? std::string("-") : ShownName(file.Name, descriptor);
}

// One conversion, what it tells the user, and its status.
struct TConversionTask {
    TFileArgument Input = {};
    TFileArgument Output = {};  // its name is empty when the input is replaced
    TOutputTo OutputTo = TOutputTo::NamedFile;
    std::string Prefix = {};   // the input's name, which every message about it begins with
    bool OutputGiven = false;  // INPUT OUTPUT, both names on the command line
    bool Single = false;       // INPUT [OUTPUT]: one file, no batch

    // The file a message about a failure or a refusal names: the one it concerns.
    std::string Named(TFileRole role) const {
        const bool output = role == TFileRole::Output && OutputTo != TOutputTo::ReplacedInput;
        const TFileArgument& file = output ? Output : Input;
        if (file.Standard) {
            return output ? _("standard output") : _("standard input");
        }
        return ShownName(file.Name, STDERR_FILENO);
    }
};

// What a run of --in-place or --auto returns for a file whose new file waits for its group.
constexpr int WaitsForItsGroup = -1;

// Where the new file of a file of --in-place or --auto waits to take its place with others.
struct TGroupPlace {
    TReplacementGroup* Group = nullptr;
    std::size_t Tag = 0;
};

// Why a file was left as it was, and the status that is. The text speaks of the file the reason
// concerns: the one converted in place, the input of another file, or the output.
int TellLeftAlone(const TConversionTask& task, const TRunOutcome& outcome) {
    const bool inPlace = task.OutputTo == TOutputTo::ReplacedInput;
    const bool aboutOutput = !inPlace && outcome.Concerns != TFileRole::Input;
    const std::string output = ShownName(task.Output.Name, STDERR_FILENO);
    std::string text;
    int status = Refused;
    switch (*outcome.LeftAlone) {
        case TLeftAlone::NotAPlainFile:
            text = inPlace ? std::string(
                                 _("not a plain file: only a plain file can be converted in place"))
                   : aboutOutput
                       ? Format(_("%s is not a plain file; it is left as it was"), output.c_str())
                       : std::string(_("not a plain file: --auto converts plain files only"));
            break;
        case TLeftAlone::HardLinks: {
            const auto others = static_cast<unsigned long>(outcome.Links - 1);
            text = Format(::ngettext("has %lu more name (a hard link), which would keep the old "
                                     "text; --yes converts it all the same",
                                     "has %lu more names (hard links), which would keep the old "
                                     "text; --yes converts it all the same",
                                     others),
                          others);
            break;
        }
        case TLeftAlone::WriteProtected:
            text = inPlace ? std::string(_("write-protected; --force converts it all the same"))
                           : Format(_("%s is write-protected; --force replaces it all the same"),
                                    output.c_str());
            break;
        case TLeftAlone::OwnerCannotBeKept:
            text = inPlace ? std::string(_("belongs to another user, and a new file could not "
                                           "keep its owner; left as it was"))
                           : Format(_("%s belongs to another user, and a new file could not "
                                      "keep its owner; it is left as it was"),
                                    output.c_str());
            break;
        case TLeftAlone::DanglingLink:
            text = Format(_("not writing through dangling symbolic link %s"), output.c_str());
            break;
        case TLeftAlone::AnotherUsersLink:
            text = !aboutOutput
                       ? std::string(_("leads through a symbolic link of another user, which "
                                       "is not followed; left as it was"))
                       : Format(_("%s leads through a symbolic link of another user, which "
                                  "is not followed; it is left as it was"),
                                output.c_str());
            break;
        case TLeftAlone::OpenForWriting:
            text = inPlace ? std::string(_("is open for writing by another program; left as it "
                                           "was"))
                           : Format(_("%s is open for writing by another program; it is left "
                                      "as it was"),
                                    output.c_str());
            break;
        case TLeftAlone::NulBytes:
            text = _("holds NUL bytes, as a binary file does; skipped (--force converts it)");
            break;
        case TLeftAlone::Utf16:
            text =
                _("is UTF-16 text (it begins with a byte-order mark); skipped (--force "
                  "converts it)");
            break;
        case TLeftAlone::Utf32:
            text =
                _("is UTF-32 text (it begins with a byte-order mark); skipped (--force "
                  "converts it)");
            break;
        case TLeftAlone::DataAfterEndMark:
            text =
                _("has data after its first Ctrl+Z (0x1A), which a conversion would drop; "
                  "skipped (--force converts it)");
            break;
        case TLeftAlone::ChangedDuringTheRun:
            text = inPlace ? std::string(_("changed during the conversion; left as it was"))
                           : Format(_("a file changed during the conversion; %s is left as it was"),
                                    output.c_str());
            status = FileError;
            break;
        case TLeftAlone::RightsCannotBeKept:
            text = inPlace ? std::string(_("its extended attributes or ACL cannot be given to a "
                                           "new file; left as it was"))
                           : Format(_("the extended attributes or ACL of %s cannot be given to a "
                                      "new file; it is left as it was"),
                                    output.c_str());
            status = FileError;
            break;
    }
    Tell(task.Prefix, text);
    return status;
}

// A conversion that succeeded says so, unless -q or it is a filter: a filter that succeeds is
// silent, as the usual tools are.
void TellComplete(const TCommandLine& command, const TConversionTask& task,
                  const TRunOutcome& outcome) {
    WarnOfInvalidBytes(task.Named(TFileRole::Input), outcome.Characters, outcome.InvalidBytes);
    if (outcome.PreserveError != 0) {
        const std::string& output =
            task.OutputTo == TOutputTo::ReplacedInput ? task.Input.Name : task.Output.Name;
        Tell(task.Prefix,
             Format(_("warning: cannot keep the permissions and times of %s: %s"),
                    ShownName(output, STDERR_FILENO).c_str(),
                    FileErrorMessage(InOutErrorFromSystem(outcome.PreserveError)).c_str()));
    }
    if (!command.Quiet && task.OutputTo != TOutputTo::StandardOutput) {
        Tell(task.Prefix, _("conversion complete"));
    }
}

// Whether a file is a plain text file, as far as its first block tells: an OUTPUT that the user
// may have meant as a second file to convert.
bool LooksLikeText(const std::string& name) {
    const TFileDescriptor file(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    std::uint8_t block[4096];
    const long count = ReadSome(file.Get(), block, sizeof block);
    if (count < 0) {
        return false;
    }
    TTextCheck check;
    check.Look(block, static_cast<std::size_t>(count));
    return !check.Reason(true);
}

// The exit status of a refusal: a FILE that names no file is a file error in every mode, as for
// --check, whose 1 means "would change"; the others are refusals.
int StatusOf(TRefusal refusal) noexcept {
    return refusal == TRefusal::InputFileMissing ? FileError : Refused;
}

// How a conversion ended: its status, and the file failure that ended it, not yet told (the
// batch may try the file again once its group has given back what it holds).
struct TConverted {
    int Status = Done;
    std::optional<EInOutError> Failure = {};
};

// Whether a failure is the system running short of what a waiting group holds.
bool ShortOfRoom(const EInOutError& failure) noexcept {
    const int error = failure.SystemError();
    return error == EMFILE || error == ENFILE || error == ENOSPC || error == EDQUOT;
}

void TellFailure(const TConversionTask& task, const EInOutError& failure) {
    // A reader of standard output that has gone (head, a closed pager) is no news to anyone.
    if (failure.SystemError() == EPIPE && failure.Role() == TFileRole::Output &&
        task.OutputTo == TOutputTo::StandardOutput) {
        return;
    }
    Tell(task.Named(failure.Role()), FileErrorMessage(failure));
}

TConverted RunOne(const TCommandLine& command, const TConversionTask& task, TGroupPlace place) {
    const bool toStandardOutput = task.OutputTo == TOutputTo::StandardOutput;
    const bool whole = WritesWholeFile(task.OutputTo);
    TTerminalHost host({
        .InputName = task.Input.Name,
        .OutputName = task.Output.Name,
        .Style = command.Style,
        .AssumeYes = command.AssumeYes,
        // The terminal's input is the data when the input is standard input.
        .CanAsk = IsTerminal(STDIN_FILENO) && IsTerminal(STDERR_FILENO) && !task.Input.Standard,
        .ShowsProgress = IsTerminal(STDERR_FILENO) && !toStandardOutput,
        .ProgressLabel = task.Prefix.empty() || task.Single ? _("converting") : task.Prefix,
        // INPUT OUTPUT where both are texts: perhaps two files were meant to be converted.
        .ReplaceHint = task.OutputGiven && !command.Quiet && !task.Output.Standard &&
                               LooksLikeText(task.Output.Name)
                           ? _("to convert several files, use -i (in place) or -a (to FILE_new)")
                           : std::string(),
    });
    const TConversionSettings settings{
        .BlockSize = CliBlockSize,
        .Input = task.Input.Standard ? TInputFrom::StandardInput : TInputFrom::NamedFile,
        .Output = task.OutputTo,
        .WholeCharacters = WholeCharacters(command).Characters,
        .FindCharacters = WholeCharacters(command).FindCharacters,
        .Columns = command.Columns,
        .TextOnly = whole && !command.Force,
        .Preserve = command.Preserve,
        // An output of --auto that the user agreed to replace is replaced, its other names
        // keeping their text, as a new file of that name would leave them.
        .Rules = {.HardLinks = command.AssumeYes || task.OutputTo == TOutputTo::NewNamedFile,
                  .WriteProtected = command.Force},
        // Often run as root over other users' folders: another user's link never leads a read
        // or a write, in any mode.
        .Links = TLinkTrust::OwnAndSystem,
        .Group = place.Group,
        .GroupTag = place.Tag,
    };
    TRunOutcome outcome;
    try {
        outcome = RunConversion(host, settings);
    } catch (const EInOutError& failure) {
        return {FileError, failure};
    } catch (const EFOpenError& failure) {
        Tell(task.Prefix, Format(_("cannot open file %s"),
                                 ShownName(failure.FileName(), STDERR_FILENO).c_str()));
        return {FileError};
    }
    switch (outcome.End) {
        case TRunEnd::Refused:
            // A refusal that concerns the input names it.
            Tell(*outcome.Refusal == TRefusal::SameNames ||
                         *outcome.Refusal == TRefusal::InputFileMissing
                     ? task.Named(TFileRole::Input)
                     : task.Prefix,
                 RefusalMessage(*outcome.Refusal, task.Input.Name));
            return {StatusOf(*outcome.Refusal)};
        case TRunEnd::Declined:
            // A stop signal at the question ends the question, and is a stop all the same.
            return {StopSignal() != 0 ? StoppedStatus() : Refused};
        case TRunEnd::Stopped:
            Tell(task.Prefix, _("conversion stopped"));
            return {StoppedStatus()};
        case TRunEnd::LeftAlone:
            return {TellLeftAlone(task, outcome)};
        case TRunEnd::Converted:
            return {WaitsForItsGroup};
        case TRunEnd::Completed:
            break;
    }
    TellComplete(command, task, outcome);
    return {Done};
}

int Convert(const TCommandLine& command, const TConversionTask& task) {
    const TConverted converted = RunOne(command, task, {});
    if (converted.Failure) {
        TellFailure(task, *converted.Failure);
    }
    return converted.Status;
}

// INPUT [OUTPUT]: as before, and "-" for the standard streams.
int ConvertOne(const TCommandLine& command) {
    TConversionTask task;
    task.Input = command.Files[0];
    if (command.Files.size() == 2) {
        task.Output = command.Files[1];
        task.OutputGiven = true;
    } else if (task.Input.Standard) {
        task.Output = {"-", true};  // a filter: standard input to standard output
    } else {
        // The same checks and name as the window's auto-set button.
        const TNamingOutcome naming = DeriveCheckedOutputName(task.Input.Name);
        if (naming.Refusal) {
            Tell(task.Named(TFileRole::Input), RefusalMessage(*naming.Refusal, task.Input.Name));
            return StatusOf(*naming.Refusal);
        }
        task.Output = {naming.OutputName, false};
    }
    task.OutputTo = task.Output.Standard ? TOutputTo::StandardOutput : TOutputTo::NamedFile;
    task.Single = true;
    if (!task.Input.Standard) {
        task.Prefix = Shown(task.Input, STDERR_FILENO);  // every message names its file
    }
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

// The files of --auto and --in-place, their counts, and the group their new files wait in.
class TBatch {
public:
    explicit TBatch(const TCommandLine& command) : FCommand(command) {}

    // Counts a file's status; a file that waits for its group is counted when the group ends.
    void Count(TConversionTask task, int status) {
        if (status == WaitsForItsGroup) {
            FWaiting.push_back(std::move(task));
            if (FGroup.Full()) {
                CommitGroup();
            }
            return;
        }
        CountEnd(status);
    }

    // The group's files take their places, unless a stop came first.
    void CommitGroup() {
        if (FGroup.Empty()) {
            return;
        }
        const std::vector<TReplacementGroup::TResult> results =
            FGroup.Commit([] { return StopSignal() != 0; });
        for (const TReplacementGroup::TResult& result : results) {
            const TConversionTask& task = FWaiting[result.Tag];
            switch (result.End) {
                case TReplacementGroup::TEnd::Committed:
                    TellComplete(FCommand, task, {});
                    CountEnd(Done);
                    break;
                case TReplacementGroup::TEnd::Stopped:
                    FStopped = true;
                    FStatus = WorseStatus(FStatus, StoppedStatus());
                    break;
                case TReplacementGroup::TEnd::Changed:
                    CountEnd(
                        TellLeftAlone(task, TRunOutcome::Left(TLeftAlone::ChangedDuringTheRun)));
                    break;
                case TReplacementGroup::TEnd::Failed:
                    Tell(task.Named(result.Failure->Role()), FileErrorMessage(*result.Failure));
                    CountEnd(FileError);
                    break;
            }
        }
        FWaiting.clear();
    }

    TGroupPlace NextPlace() { return {&FGroup, FWaiting.size()}; }
    bool Stopped() const { return FStopped; }
    bool HoldsFiles() const { return !FGroup.Empty(); }

    // The system ran short while the group held files: they take their places now, and later
    // groups are smaller.
    void CommitSmaller() {
        FGroup.Shrink();
        CommitGroup();
    }

    // A name of a file that an earlier name gave already: not a file of its own.
    void CountAgain() { ++FAgain; }

    int Finish() {
        CommitGroup();
        Summarise(FCommand, static_cast<int>(FCommand.Files.size()) - FAgain, FConverted, FRefused,
                  FFailed, FStopped);
        return FStatus;
    }

private:
    void CountEnd(int status) {
        FStatus = WorseStatus(FStatus, status);
        FConverted += status == Done ? 1 : 0;
        FRefused += status == Refused ? 1 : 0;
        FFailed += status == FileError ? 1 : 0;
        FStopped = FStopped || status > FileError;
    }

    const TCommandLine& FCommand;
    TReplacementGroup FGroup;
    std::vector<TConversionTask> FWaiting;  // by their tags in the group
    int FStatus = Done;
    int FConverted = 0;
    int FRefused = 0;
    int FFailed = 0;
    int FAgain = 0;
    bool FStopped = false;
};

// Why a FILE of --in-place or --auto is refused before its run, if it is, and the status.
struct TEarlyRefusal {
    std::string Text;
    int Status = Refused;
};

std::optional<TEarlyRefusal> RefusalBeforeTheRun(const TConversionTask& task,
                                                 const TRunInputs& inputs) {
    if (task.Input.Standard) {
        return TEarlyRefusal{task.OutputTo == TOutputTo::ReplacedInput
                                 ? _("standard input cannot be converted in place")
                                 : _("standard input has no name to derive an output name from")};
    }
    if (task.OutputTo == TOutputTo::NewNamedFile) {
        if (const std::optional<TRefusal> refusal = CheckInputName(task.Input.Name)) {
            return TEarlyRefusal{RefusalMessage(*refusal, task.Input.Name), StatusOf(*refusal)};
        }
        if (inputs.Holds(task.Output.Name)) {
            return TEarlyRefusal{Format(_("%s is also an input of this run; it is left as it was"),
                                        ShownName(task.Output.Name, STDERR_FILENO).c_str())};
        }
    }
    return std::nullopt;
}

// --auto and --in-place: every FILE in turn, past the ones that fail, until a stop.
int ConvertEach(const TCommandLine& command) {
    const bool inPlace = command.Action == TAction::InPlace;
    TRunInputs inputs;
    if (!inPlace) {
        for (const TFileArgument& file : command.Files) {
            if (!file.Standard) {
                inputs.Add(file.Name);
            }
        }
    }
    TBatch batch(command);
    TRunInputs named;
    for (const TFileArgument& file : command.Files) {
        // A file given under several names is converted once, under the first.
        if (!file.Standard && named.NamesAFileAgain(file.Name)) {
            batch.CountAgain();
            continue;
        }
        TConversionTask task;
        task.Input = file;
        task.Prefix = Shown(file, STDERR_FILENO);
        task.OutputTo = inPlace ? TOutputTo::ReplacedInput : TOutputTo::NewNamedFile;
        if (!inPlace && !file.Standard) {
            task.Output = {DeriveOutputName(file.Name), false};
        }
        if (const std::optional<TEarlyRefusal> refusal = RefusalBeforeTheRun(task, inputs)) {
            Tell(task.Prefix, refusal->Text);
            batch.Count(std::move(task), refusal->Status);
            continue;
        }
        TConverted converted = RunOne(command, task, batch.NextPlace());
        if (converted.Failure && ShortOfRoom(*converted.Failure) && batch.HoldsFiles()) {
            // The waiting group holds descriptors and room: it takes its places and gives them
            // back, and this file is tried again, with smaller groups from now on.
            batch.CommitSmaller();
            if (!batch.Stopped()) {
                converted = RunOne(command, task, batch.NextPlace());
            }
        }
        if (converted.Failure) {
            TellFailure(task, *converted.Failure);
        }
        batch.Count(std::move(task), converted.Status);
        if (batch.Stopped()) {
            break;
        }
    }
    return batch.Finish();
}

// What a message about a FILE begins with: its name, for one file as for several.
std::string MessagePrefix(const TFileArgument& file) {
    return Shown(file, STDERR_FILENO);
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
        const std::string prefix = MessagePrefix(file);
        try {
            TAnalysisOutcome analysis;
            if (file.Standard) {
                TTextFileReader reader;
                reader.OpenStandardInput();
                analysis.Verdict = DetectLineBreakStyle(ReadAnalysisSample(reader));
                reader.CloseReader();
            } else {
                analysis = AnalyseInputFile(file.Name);
            }
            if (analysis.Refusal) {
                Tell(prefix, RefusalMessage(*analysis.Refusal, file.Name));
                status = WorseStatus(status, StatusOf(*analysis.Refusal));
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

// --name: the output name each FILE would get. It is derived from the name alone, as a script
// asks before it makes the file: the disk is not looked at.
int NameEach(const TCommandLine& command) {
    int status = Done;
    for (const TFileArgument& file : command.Files) {
        const std::string prefix = MessagePrefix(file);
        if (file.Standard) {
            Tell(prefix, _("standard input has no name to derive an output name from"));
            status = WorseStatus(status, Refused);
            continue;
        }
        if (file.Name.empty()) {
            Tell(prefix, RefusalMessage(TRefusal::InputNameMissing));
            status = WorseStatus(status, Refused);
            continue;
        }
        PrintResult(command, file, ShownName(DeriveOutputName(file.Name), STDOUT_FILENO));
    }
    return status;
}

// The counts of a FILE, or why there are none: a refusal (1) or a file error (2).
struct TCounted {
    std::optional<TLineBreakCounts> Counts;
    int Status = Done;
};

// --info tells what each text is; --check only whether a conversion would change it.
TCountSettings CountSettings(const TCommandLine& command, bool describe) {
    const TCharacterChoice choice = WholeCharacters(command);
    return {choice.Characters, choice.FindCharacters, command.Columns, describe};
}

TCounted CountFile(const TCommandLine& command, const TFileArgument& file,
                   const std::string& prefix, bool describe) {
    try {
        if (file.Standard) {
            return {CountStandardInputLineBreaks(CountSettings(command, describe)), Done};
        }
        if (const std::optional<TRefusal> refusal = CheckInputName(file.Name)) {
            Tell(prefix, RefusalMessage(*refusal, file.Name));
            return {std::nullopt, StatusOf(*refusal)};
        }
        return {CountLineBreaks(file.Name, CountSettings(command, describe)), Done};
    } catch (const EInOutError& failure) {
        Tell(prefix, FileErrorMessage(failure));
        return {std::nullopt, FileError};
    }
}

// --info: one line per FILE, its name and its counts.
int InfoEach(const TCommandLine& command) {
    int status = Done;
    for (const TFileArgument& file : command.Files) {
        const TCounted counted = CountFile(command, file, MessagePrefix(file), true);
        status = WorseStatus(status, counted.Status);
        if (!counted.Counts) {
            continue;
        }
        const TLineBreakCounts& c = *counted.Counts;
        WarnOfInvalidBytes(MessagePrefix(file), c.Characters, c.InvalidBytes);
        std::cout << Shown(file, STDOUT_FILENO) << " crlf=" << c.CrLf << " lf=" << c.Lf
                  << " cr=" << c.Cr << " lines=" << c.Lines << " longest=" << c.Longest
                  << " over80=" << c.Over80;
        if (c.EndMarkAt) {
            std::cout << " eof=" << *c.EndMarkAt;
        }
        if (command.WholeCharacters) {
            std::cout << " split=" << c.Split;
        }
        // What the text was found to be, whatever it was counted by.
        std::cout << " encoding="
                  << (c.Ascii                                 ? "ascii"
                      : c.Encoding == TCharacterSet::Utf8     ? "utf-8"
                      : c.Encoding == TCharacterSet::ShiftJis ? "shift_jis"
                                                              : "unknown");
        if (c.Utf8Mark) {
            std::cout << " bom=utf-8";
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
        const TCounted counted = CountFile(command, file, MessagePrefix(file), false);
        status = WorseStatus(status, counted.Status);
        if (counted.Counts) {
            WarnOfInvalidBytes(MessagePrefix(file), counted.Counts->Characters,
                               counted.Counts->InvalidBytes);
        }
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
