#include <unistd.h>

#include <iostream>

#include "cli/Actions.h"
#include "cli/CheckReport.h"
#include "cli/Commands.h"
#include "cli/Counting.h"
#include "cli/Messages.h"
#include "cli/Rules.h"

namespace kalvento::cli {

// --check: writes nothing, names the FILEs that a conversion would change; 1 when there are any,
// 2 when a FILE cannot be read. With -v, says where, as a compiler does.
int CheckEach(const TCommandLine& command) {
    int status = Done;
    std::optional<TRules> rules;
    if (command.Rules) {
        rules.emplace(command, command.Files);
    }
    for (std::size_t i = 0; i < command.Files.size(); ++i) {
        const TFileArgument& file = command.Files[i];
        TRuledTarget ruled;
        if (rules) {
            ruled = rules->TargetOf(i);
            if (ruled.Problem) {
                Tell(MessagePrefix(file), *ruled.Problem);
                status = WorseStatus(status, FileError);
                continue;
            }
            if (ruled.LeaveAlone) {
                continue;  // git takes it as binary
            }
        } else {
            ruled.Target = CommandTarget(command);
        }
        const TCounted counted = CountFile(
            command, file, MessagePrefix(file), ruled.Target.Mark == TByteOrderMark::Add,
            command.Verbose ? TReportSettings{PlacesReported, ruled.MaxLineLength.value_or(0)}
                            : TReportSettings{});
        status = WorseStatus(status, counted.Status);
        if (!counted.Counts) {
            continue;
        }
        WarnOfInvalidBytes(MessagePrefix(file), counted.Counts->Characters,
                           counted.Counts->InvalidBytes);
        const TCheckVerdict verdict = CheckAgainst(*counted.Counts, ruled.Target);
        if (verdict.WouldChange) {
            std::cout << Shown(file, STDOUT_FILENO) << '\n';
            status = WorseStatus(status, Refused);
        }
        if (command.Verbose) {
            std::cout << std::flush;
            ReportPlaces(file, *counted.Counts, ruled, verdict, command.Columns);
        }
    }
    return status;
}

}  // namespace kalvento::cli
