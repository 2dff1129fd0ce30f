#include <unistd.h>

#include <iostream>

#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Counting.h"
#include "cli/Messages.h"

namespace kalvento::cli {

// --check: writes nothing, names the FILEs that a conversion would change; 1 when there are any,
// 2 when a FILE cannot be read.
int CheckEach(const TCommandLine& command) {
    int status = Done;
    for (const TFileArgument& file : command.Files) {
        const TCounted counted = CountFile(command, file, MessagePrefix(file), false);
        status = WorseStatus(status, counted.Status);
        if (counted.Counts) {
            WarnOfInvalidBytes(MessagePrefix(file), counted.Counts->Characters,
                               counted.Counts->InvalidBytes);
        }
        const std::optional<TTranscodingReport>& transcoding =
            counted.Counts ? counted.Counts->Transcoding : std::nullopt;
        if (transcoding && transcoding->Faults > 0 && !transcoding->Replaced) {
            // Not convertible as asked: told, and no name a script would go on to convert.
            TellNotConvertible(MessagePrefix(file), *transcoding, TRefusedText::WouldBeLeft);
            status = WorseStatus(status, Refused);
            continue;
        }
        // In another encoding, a file changes unless it is in that encoding already.
        if (counted.Counts && ((transcoding && transcoding->Changed) ||
                               ConversionWouldChange(*counted.Counts, command.Style))) {
            std::cout << Shown(file, STDOUT_FILENO) << '\n';
            status = WorseStatus(status, Refused);
        }
    }
    return status;
}

}  // namespace kalvento::cli
