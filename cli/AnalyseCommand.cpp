#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Conversion.h"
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
