#include <unistd.h>

#include <iostream>

#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Counting.h"
#include "cli/Messages.h"
#include "cli/OutputCapture.h"
#include "cli/ParallelRuns.h"
#include "core/convert/EncodingGuess.h"

namespace kalvento::cli {

// --info: one line per FILE, its name and its counts.
int InfoEach(const TCommandLine& command) {
    const auto countOne = [&](std::size_t i) -> int {
        const TFileArgument& file = command.Files[i];
        const TCounted counted = CountFile(command, file, MessagePrefix(file), true);
        if (!counted.Counts) {
            return counted.Status;
        }
        const TLineBreakCounts& c = *counted.Counts;
        WarnOfInvalidBytes(MessagePrefix(file), c.Characters, c.InvalidBytes);
        Results() << Shown(file, STDOUT_FILENO) << " crlf=" << c.CrLf << " lf=" << c.Lf
                  << " cr=" << c.Cr << " lines=" << c.Lines << " longest=" << c.Longest << " over"
                  << FoldWidthOf(command) << '=' << c.OverWidth;
        if (c.EndMarkAt) {
            Results() << " eof=" << *c.EndMarkAt;
        }
        if (command.WholeCharacters) {
            Results() << " split=" << c.Split;
        }
        // What the text was found to be, whatever it was counted by: as --to-encoding reads it,
        // or as it was read for another encoding.
        const std::optional<TTextEncoding> found =
            c.Transcoding ? std::optional(c.Transcoding->From) : c.Found;
        Results() << " encoding=" << (c.Ascii ? "ascii" : found ? EncodingName(*found) : "unknown");
        if (c.Utf8Mark) {
            Results() << " bom=utf-8";
        } else if (found == TTextEncoding::Utf16Le || found == TTextEncoding::Utf16Be) {
            Results() << " bom=" << EncodingName(*found);
        }
        Results() << '\n';
        return counted.Status;
    };
    return WorstStatusOfEach(command, countOne);
}

}  // namespace kalvento::cli
