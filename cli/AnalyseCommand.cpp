#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Conversion.h"
#include "cli/Counting.h"
#include "cli/Messages.h"
#include "cli/ParallelRuns.h"
#include "core/actions/LineBreakAnalysis.h"

namespace kalvento::cli {

// --analyse: each FILE's verdict; "-" analyses what standard input holds first.
int AnalyseEach(const TCommandLine& command) {
    const auto analyseOne = [&](std::size_t i) -> int {
        const TFileArgument& file = command.Files[i];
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
                    return Done;
                }
                if (found.LeftAlone) {
                    Tell(prefix, _("leads through a symbolic link of another user, which is not "
                                   "followed; left as it was"));
                    return Refused;
                }
                analysis = AnalyseInputFile(file.Name);
            } else {
                analysis = AnalyseInputFile(file.Name);
            }
            if (analysis.Refusal) {
                Tell(prefix, RefusalMessage(*analysis.Refusal, file.Name));
                return StatusOf(*analysis.Refusal);
            }
            PrintResult(command, file, VerdictText(analysis.Verdict));
        } catch (const EInOutError& failure) {
            Tell(prefix, FileErrorMessage(failure));
            return FileError;
        }
        return Done;
    };
    return WorstStatusOfEach(command, analyseOne);
}

}  // namespace kalvento::cli
