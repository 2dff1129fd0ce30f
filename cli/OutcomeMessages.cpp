/*
 * Turns the outcome of one conversion into messages and an exit status. TellLeftAlone picks a text
 * for each reason a file was left as it was, worded by whether the file was converted in place and
 * whether the reason concerns the output, whose name it prepares for standard error. Most reasons
 * give Refused; changes during the run and rights that cannot be kept give FileError, and
 * NotConvertible hands its whole report to TellNotConvertible. TellComplete gives the warnings a
 * finished conversion earned before its closing line, and TellFailure reports an error against the
 * file its role names.
 */
#include "cli/OutcomeMessages.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "cli/Actions.h"
#include "cli/Messages.h"
#include "cli/TerminalText.h"

namespace kalvento::cli {

int TellLeftAlone(const TConversionTask& task, const TRunOutcome& outcome) {
    const bool inPlace = task.OutputTo == TOutputTo::ReplacedInput;
    // True only where the output is a file apart from the input and the reason does not concern
    // the input; the symbolic-link case uses its negation, so the in-place and input cases share
    // the shorter wording.
    const bool aboutOutput = !inPlace && outcome.Concerns != TFileRole::Input;
    // Shown for standard error, where every one of these texts is written.
    const std::string output = ShownName(task.Output.Name, STDERR_FILENO);
    std::string text;
    // Refused unless a case below raises it: only changes during the run and rights that cannot be
    // kept give FileError.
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
            // Links counts every name of the file, this one included: with Links 3 the text speaks
            // of 2 more names, and ngettext picks the singular or plural form by that count.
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
            // This wording always names the output, whichever file the outcome concerns.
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
        case TLeftAlone::NotConvertible:
            // Where the text could not be written: what became of it depends on the output.
            // An output written as it comes holds the text before the first fault, where the
            // fault was met only then.
            TellNotConvertible(task.Named(TFileRole::Input), *outcome.Transcoding,
                               inPlace ? TRefusedText::LeftAsItWas
                               : outcome.Concerns == TFileRole::Output
                                   ? TRefusedText::OutputEndsBefore
                                   : TRefusedText::NotWritten,
                               task.Output.Standard ? std::string(_("standard output")) : output);
            // Returns at once: TellNotConvertible has already told it, so the shared Tell below is
            // skipped.
            return Refused;
        case TLeftAlone::DataAfterEndMark:
            text =
                _("has data after its first Ctrl+Z (0x1A), which a conversion would drop; "
                  "skipped (--force converts it)");
            break;
        case TLeftAlone::ChangedDuringTheRun:
            text = inPlace ? std::string(_("changed during the conversion; left as it was"))
                           : Format(_("a file changed during the conversion; %s is left as it was"),
                                    output.c_str());
            // A file that changed under the run is a file error, not a refusal of the file as it
            // stood.
            status = FileError;
            break;
        case TLeftAlone::RightsChangedDuringTheRun:
            text = inPlace ? std::string(_("its owner, group or permissions changed during the "
                                           "conversion; left as it was"))
                           : Format(_("the owner, group or permissions of a file changed during "
                                      "the conversion; %s is left as it was"),
                                    output.c_str());
            status = FileError;
            break;
        case TLeftAlone::AnotherUsersOutput:
            // Only the output is named here; there is no in-place wording for this reason.
            text = Format(_("%s belongs to another user, and this folder lets only its owner "
                            "replace it; it is left as it was"),
                          output.c_str());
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
    // Every case but NotConvertible ends here, with one line under the task's prefix.
    Tell(task.Prefix, text);
    return status;
}

void TellComplete(const TCommandLine& command, const TConversionTask& task,
                  const TRunOutcome& outcome) {
    // Warned of before anything else, so the warnings come ahead of the closing line.
    WarnOfInvalidBytes(task.Named(TFileRole::Input), outcome.Characters, outcome.InvalidBytes);
    if (outcome.Transcoding) {
        WarnOfReplacements(task.Named(TFileRole::Input), *outcome.Transcoding);
    }
    if (outcome.PreserveError != 0) {
        // In place, the file whose rights and times were to be kept is the input itself.
        const std::string& output =
            task.OutputTo == TOutputTo::ReplacedInput ? task.Input.Name : task.Output.Name;
        Tell(task.Prefix,
             Format(_("warning: cannot keep the permissions and times of %s: %s"),
                    ShownName(output, STDERR_FILENO).c_str(),
                    FileErrorMessage(InOutErrorFromSystem(outcome.PreserveError)).c_str()));
    }
    // A filter's output is the converted text itself, so no closing line is added to it.
    if (!command.Quiet && task.OutputTo != TOutputTo::StandardOutput) {
        Tell(task.Prefix, _("conversion complete"));
    }
}

void TellFailure(const TConversionTask& task, const EInOutError& failure) {
    // A reader of standard output that has gone (head, a closed pager) is no news to anyone.
    if (failure.SystemError() == EPIPE && failure.Role() == TFileRole::Output &&
        task.OutputTo == TOutputTo::StandardOutput) {
        return;
    }
    // The message is prefixed with the name of the file the failure's role points at, input or
    // output.
    Tell(task.Named(failure.Role()), FileErrorMessage(failure));
}

}  // namespace kalvento::cli
