#include <unistd.h>

#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Messages.h"
#include "cli/TerminalText.h"
#include "core/actions/OutputNaming.h"

namespace kalvento::cli {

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

}  // namespace kalvento::cli
