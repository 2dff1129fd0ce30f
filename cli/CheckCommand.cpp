#include <unistd.h>

#include <iostream>

#include "cli/Actions.h"
#include "cli/CheckReport.h"
#include "cli/Commands.h"
#include "cli/Counting.h"
#include "cli/Messages.h"
#include "cli/OutputCapture.h"
#include "cli/ParallelRuns.h"
#include "cli/Rules.h"

namespace kalvento::cli {

// --check: writes nothing, names the FILEs that a conversion would change; 1 when there are any,
// 2 when a FILE cannot be read. With -v, says where, as a compiler does.
int CheckEach(const TCommandLine& command) {
    std::optional<TRules> rules;
    if (command.Rules) {
        rules.emplace(command, command.Files);
    }
    const auto checkOne = [&](std::size_t i) -> int {
        int fileStatus = Done;
        const TFileArgument& file = command.Files[i];
        TRuledTarget ruled;
        if (rules) {
            ruled = rules->TargetOf(i);
            if (ruled.Problem) {
                Tell(MessagePrefix(file), *ruled.Problem);
                return FileError;
            }
            if (ruled.LeaveAlone) {
                return Done;  // git takes it as binary
            }
        } else {
            ruled.Target = CommandTarget(command);
        }
        const TCounted counted = CountFile(
            command, file, MessagePrefix(file), ruled.Target.Mark == TByteOrderMark::Add,
            command.Verbose ? TReportSettings{PlacesReported, ruled.MaxLineLength.value_or(0)}
                            : TReportSettings{});
        fileStatus = WorseStatus(fileStatus, counted.Status);
        if (!counted.Counts) {
            return fileStatus;
        }
        WarnOfInvalidBytes(MessagePrefix(file), counted.Counts->Characters,
                           counted.Counts->InvalidBytes);
        const std::optional<TTranscodingReport>& transcoding = counted.Counts->Transcoding;
        if (transcoding && transcoding->Faults > 0 && !transcoding->Replaced) {
            // Not convertible as asked: told, and no name a script would go on to convert.
            TellNotConvertible(MessagePrefix(file), *transcoding, TRefusedText::WouldBeLeft);
            return WorseStatus(fileStatus, Refused);
        }
        const TCheckVerdict verdict = CheckAgainst(*counted.Counts, ruled.Target);
        // In another encoding, a file changes unless it is in that encoding already.
        if (verdict.WouldChange || (transcoding && transcoding->Changed)) {
            Results() << Shown(file, STDOUT_FILENO) << '\n';
            fileStatus = WorseStatus(fileStatus, Refused);
        }
        if (command.Verbose) {
            Results() << std::flush;
            ReportPlaces(file, *counted.Counts, ruled, verdict, command.Columns);
        }
        return fileStatus;
    };
    return WorstStatusOfEach(command, checkOne);
}

}  // namespace kalvento::cli
