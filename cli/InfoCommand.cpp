#include <unistd.h>

#include <iostream>

#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Counting.h"
#include "cli/Messages.h"
#include "core/convert/EncodingGuess.h"

namespace kalvento::cli {

// --info: one line per FILE, its name and its counts.
int InfoEach(const TCommandLine& command) {
    int status = Done;
    for (const TFileArgument& file : command.Files) {
        const TCounted counted = CountFile(command, file, MessagePrefix(file), true);
        status = WorseStatus(status, counted.Status);
        if (!counted.Counts) {
            continue;
        }
        const TLineBreakCounts& c = *counted.Counts;
        WarnOfInvalidBytes(MessagePrefix(file), c.Characters, c.InvalidBytes);
        std::cout << Shown(file, STDOUT_FILENO) << " crlf=" << c.CrLf << " lf=" << c.Lf
                  << " cr=" << c.Cr << " lines=" << c.Lines << " longest=" << c.Longest
                  << " over80=" << c.Over80;
        if (c.EndMarkAt) {
            std::cout << " eof=" << *c.EndMarkAt;
        }
        if (command.WholeCharacters) {
            std::cout << " split=" << c.Split;
        }
        // What the text was found to be, whatever it was counted by: as --to-encoding reads it,
        // or as it was read for another encoding.
        const std::optional<TTextEncoding> found =
            c.Transcoding ? std::optional(c.Transcoding->From) : c.Found;
        std::cout << " encoding=" << (c.Ascii ? "ascii" : found ? EncodingName(*found) : "unknown");
        if (c.Utf8Mark) {
            std::cout << " bom=utf-8";
        } else if (found == TTextEncoding::Utf16Le || found == TTextEncoding::Utf16Be) {
            std::cout << " bom=" << EncodingName(*found);
        }
        std::cout << '\n';
    }
    return status;
}

}  // namespace kalvento::cli
