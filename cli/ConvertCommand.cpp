#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Conversion.h"
#include "cli/Messages.h"
#include "cli/Rules.h"
#include "cli/StopSignals.h"
#include "core/actions/OutputNaming.h"

namespace kalvento::cli {

namespace {

// Whether the name holds something that is neither a plain file nor a folder (a FIFO, a device,
// a socket, /dev/stdout), which is written as it comes.
bool IsStreamFile(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

}  // namespace

// INPUT [OUTPUT]: as before, and "-" for the standard streams.
int ConvertOne(const TCommandLine& command) {
    TConversionTask task;
    task.Input = command.Files[0];
    if (!task.Input.Standard) {
        task.Prefix = Shown(task.Input, STDERR_FILENO);  // every message names its file
    }
    // A stop that the run does not end in time (an open or a look that no signal ends) ends the
    // program as a stopped conversion ends: OUTPUT keeps what was written of it, or stays as it
    // was.
    TStopEnding ending([&task] {
        Tell(task.Prefix, _("conversion stopped"));
        return StoppedStatus();
    });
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
    if (command.ToEncoding && !task.Output.Standard && !IsStreamFile(task.Output.Name)) {
        // A text in another encoding may be refused at its last byte: OUTPUT takes it only
        // whole, as --auto writes its outputs, and is left as it was otherwise.
        task.OutputTo = TOutputTo::NewNamedFile;
    }
    task.Single = true;
    task.Target = CommandTarget(command);
    if (command.Rules) {
        // The rules of the tree the input lies in; an input git takes as binary is copied as
        // it is.
        const std::vector<TFileArgument> input = {task.Input};
        const TRuledTarget ruled = TRules(command, input).TargetOf(0);
        if (ruled.Problem) {
            Tell(task.Prefix, *ruled.Problem);
            return FileError;
        }
        task.Target = ruled.Target;
        if (ruled.LeaveAlone) {
            task.Target = {.OwnStyle = true, .Width = NoFold};
        }
    }
    return Convert(command, task, &ending);
}

}  // namespace kalvento::cli
