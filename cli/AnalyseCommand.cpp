#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Conversion.h"
#include "cli/Counting.h"
#include "cli/Messages.h"
#include "core/actions/LineBreakAnalysis.h"

namespace kalvento::cli {

// --analyse: each FILE's verdict; "-" analyses what standard input holds first.
int AnalyseEach(const TCommandLine& command) {
    int status = Done;
    for (const TFileArgument& file : command.Files) {
        const std::string prefix = MessagePrefix(file);
        try {
            TAnalysisOutcome analysis;
            if (file.Standard) {
                analysis = AnalyseStandardInput();
            } else if (file.Found) {
                // A file found in a folder: skipped quietly where -i would leave it alone for
                // its bytes, looked at by this user's and root's links alone.
                const TFoundFileCounts found = CountFoundFile(file.Name, {});
                if (found.LeftAlone && LeftAloneForItsBytes(*found.LeftAlone)) {
                    continue;
                }
                if (found.LeftAlone) {
                    Tell(prefix, _("leads through a symbolic link of another user, which is not "
                                   "followed; left as it was"));
                    status = WorseStatus(status, Refused);
                    continue;
                }
                analysis = AnalyseInputFile(file.Name);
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

}  // namespace kalvento::cli
