#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Conversion.h"
#include "cli/Counting.h"
#include "cli/Messages.h"
#include "cli/ParallelRuns.h"
#include "core/actions/InputFileCheck.h"
#include "core/actions/LineBreakAnalysis.h"

namespace kalvento::cli {

// --analyse: each FILE's verdict; "-" analyses what standard input holds first.
int AnalyseEach(const TCommandLine& command) {
    const auto analyseOne = [&](std::size_t i) -> int {
        const TFileArgument& file = command.Files[i];
        const std::string prefix = MessagePrefix(file);
        try {
            std::optional<TLineBreakStyle> verdict;
            if (file.Standard) {
                verdict = AnalyseStandardInput().Verdict;
            } else {
                if (const std::optional<TRefusal> refusal = CheckInputName(file.Name)) {
                    Tell(prefix, RefusalMessage(*refusal, file.Name));
                    return StatusOf(*refusal);
                }
                if (file.Found) {
                    // A file found in a folder: skipped quietly where -i would leave it alone
                    // for its bytes.
                    const TFoundFileCounts found = CountFoundFile(file.Name, {});
                    if (found.LeftAlone && LeftAloneForItsBytes(*found.LeftAlone)) {
                        return Done;
                    }
                }
                // Looked at through this user's and root's links alone, as a conversion reads.
                std::optional<TFileDescriptor> opened = OpenForAQuery(file, prefix);
                if (!opened) {
                    return Refused;
                }
                verdict = AnalyseOpenedFile(std::move(*opened));
            }
            PrintResult(command, file, VerdictText(verdict));
        } catch (const EInOutError& failure) {
            Tell(prefix, FileErrorMessage(failure));
            return FileError;
        }
        return Done;
    };
    return WorstStatusOfEach(command, analyseOne);
}

}  // namespace kalvento::cli
