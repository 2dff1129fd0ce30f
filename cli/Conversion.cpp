#include "cli/Conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cli/Actions.h"
#include "cli/Counting.h"
#include "cli/OutcomeMessages.h"
#include "cli/StopSignals.h"
#include "cli/TerminalHost.h"
#include "core/actions/InputFileCheck.h"
#include "core/replace/TextCheck.h"
#include "core/text/LeadByteSet.h"

namespace kalvento::cli {

namespace {

// The standard streams stay what they are for the run: asked once, not once a file.
bool IsTerminal(int descriptor) {
    static const bool standardTerminals[3] = {::isatty(0) == 1, ::isatty(1) == 1, ::isatty(2) == 1};
    return descriptor >= 0 && descriptor < 3 ? standardTerminals[descriptor]
                                             : ::isatty(descriptor) == 1;
}

}  // namespace

TCharacterChoice WholeCharacters(const TCommandLine& command) {
    if (!command.WholeCharacters) {
        return {};
    }
    return {command.Encoding.value_or(SystemLeadByteSet().Empty() ? TCharacterSet::Utf8
                                                                  : TCharacterSet::ShiftJis),
            !command.Encoding.has_value()};
}

int StatusOf(TRefusal refusal) noexcept {
    return refusal == TRefusal::InputFileMissing ? FileError : Refused;
}

bool ShortOfRoom(const EInOutError& failure) noexcept {
    const int error = failure.SystemError();
    return error == EMFILE || error == ENFILE || error == ENOSPC || error == EDQUOT;
}

TConverted RunOne(const TCommandLine& command, const TConversionTask& task, TGroupPlace place,
                  TStopEnding* ending) {
    const bool toStandardOutput = task.OutputTo == TOutputTo::StandardOutput;
    const bool whole = WritesWholeFile(task.OutputTo);
    TTerminalHost host({
        .InputName = task.Input.Name,
        .OutputName = task.Output.Name,
        .Style = task.Target.Style,
        .AssumeYes = command.AssumeYes,
        // The terminal's input is the data when the input is standard input.
        .CanAsk = IsTerminal(STDIN_FILENO) && IsTerminal(STDERR_FILENO) && !task.Input.Standard,
        .ShowsProgress = IsTerminal(STDERR_FILENO) && !toStandardOutput && !task.Beside,
        .ProgressLabel = task.Prefix.empty() || task.Single ? _("converting") : task.Prefix,
        // INPUT OUTPUT where both are texts: perhaps two files were meant to be converted.
        .ReplaceHint = task.OutputGiven && !command.Quiet && !task.Output.Standard &&
                               LooksLikeTextFile(task.Output.Name)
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
        .FoldWidth = task.Target.Width,
        .OwnStyle = task.Target.OwnStyle,
        .FinalLineBreak = task.Target.FinalLineBreak,
        // --bom where it is given, else what the rules ask of the file.
        .Mark = command.Mark != TByteOrderMark::Keep ? command.Mark : task.Target.Mark,
        .LeaveUnchanged = task.OutputTo == TOutputTo::ReplacedInput,
        .ToEncoding = command.ToEncoding,
        .FromEncoding = command.InputEncoding,
        .Replace = command.Replace,
        // An existing OUTPUT of INPUT OUTPUT is replaced whole where it can be, old or new.
        .ReplaceExistingWhole = task.OutputGiven,
        // INPUT OUTPUT writes its OUTPUT whole too when it writes another encoding, from any input.
        .AnyInput = task.Single,
        // Only the batches leave files alone for their bytes; INPUT OUTPUT converts what it is
        // given.
        .TextOnly = whole && !task.Single && !command.Force,
        .Preserve = command.Preserve,
        // An output of --auto that the user agreed to replace is replaced, its other names
        // keeping their text, as a new file of that name would leave them.
        .Rules = {.HardLinks = command.AssumeYes || task.OutputTo == TOutputTo::NewNamedFile,
                  .WriteProtected = command.Force,
                  // --auto derived the name; INPUT OUTPUT's user chose it.
                  .DerivedName = task.OutputTo == TOutputTo::NewNamedFile && !task.Single},
        // Often run as root over other users' folders: another user's link never leads a read
        // or a write, in any mode.
        .Links = TLinkTrust::OwnAndSystem,
        .Group = place.Group,
        .GroupTag = place.Tag,
    };
    // Once the run has its end, it tells it itself, however late.
    const auto ended = [ending] {
        if (ending != nullptr) {
            ending->Dismiss();
        }
    };
    TRunOutcome outcome;
    try {
        outcome = RunConversion(host, settings);
    } catch (const EInOutError& failure) {
        ended();
        return {FileError, false, failure};
    } catch (const EFOpenError& failure) {
        ended();
        Tell(task.Prefix, Format(_("cannot open file %s"),
                                 ShownName(failure.FileName(), STDERR_FILENO).c_str()));
        return {FileError};
    }
    ended();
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
            if (task.Input.Found && LeftAloneForItsBytes(*outcome.LeftAlone)) {
                return {.Status = Done, .Skipped = true};
            }
            return {TellLeftAlone(task, outcome)};
        case TRunEnd::Converted:
            return {Done, true};
        case TRunEnd::Unchanged:
            WarnOfInvalidBytes(task.Named(TFileRole::Input), outcome.Characters,
                               outcome.InvalidBytes);
            return {.Status = Done, .Unchanged = true};
        case TRunEnd::Completed:
            break;
    }
    TellComplete(command, task, outcome);
    return {Done};
}

int Convert(const TCommandLine& command, const TConversionTask& task, TStopEnding* ending) {
    const TConverted converted = RunOne(command, task, {}, ending);
    if (converted.Failure) {
        TellFailure(task, *converted.Failure);
    }
    return converted.Status;
}

}  // namespace kalvento::cli
