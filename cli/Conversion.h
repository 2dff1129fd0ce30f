#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "cli/CommandLine.h"
#include "cli/FileTarget.h"
#include "cli/Messages.h"
#include "cli/StopSignals.h"
#include "cli/TerminalText.h"
#include "core/actions/ActionOutcome.h"
#include "core/actions/ConversionRun.h"
#include "core/file/FileErrors.h"
#include "core/replace/ReplacementGroup.h"

namespace kalvento::cli {

// The block of kalvento-cli's reads and writes: large enough that system calls cost next to
// nothing, small enough that both buffers stay in the processor's caches. 16 KiB blocks took a
// fifth longer; 128 KiB, 256 KiB and 1 MiB blocks were no faster.
inline constexpr std::size_t CliBlockSize = 64 * 1024;

// One conversion, what it tells the user, and its status.
struct TConversionTask {
    TFileArgument Input = {};
    TFileArgument Output = {};  // its name is empty when the input is replaced
    TOutputTo OutputTo = TOutputTo::NamedFile;
    std::string Prefix = {};   // the input's name, which every message about it begins with
    bool OutputGiven = false;  // INPUT OUTPUT, both names on the command line
    bool Single = false;       // INPUT [OUTPUT]: one file, no batch
    TFileTarget Target = {};   // what the conversion makes of it
    bool Beside = false;       // converted beside others (-j): no progress bar of its own

    // The file a message about a failure or a refusal names: the one it concerns.
    std::string Named(TFileRole role) const {
        const bool output = role == TFileRole::Output && OutputTo != TOutputTo::ReplacedInput;
        const TFileArgument& file = output ? Output : Input;
        if (file.Standard) {
            return output ? _("standard output") : _("standard input");
        }
        return ShownName(file.Name, STDERR_FILENO);
    }
};

// Where the new file of a file of --in-place or --auto waits to take its place with others.
struct TGroupPlace {
    TReplacementGroup* Group = nullptr;
    std::size_t Tag = 0;
};

// How a conversion ended: its status, whether its new file waits for its group (counted when the
// group ends), and the file failure that ended it, not yet told (the batch may try the file again
// once its group has given back what it holds).
struct TConverted {
    int Status = 0;
    bool WaitsForItsGroup = false;
    std::optional<EInOutError> Failure = {};
    bool Unchanged = false;  // in place, the file was already what the conversion makes
    bool Skipped = false;    // found in a folder and left alone quietly
};

// The characters --whole-characters keeps whole: those of --encoding, else those found in each
// file, the locale's where neither UTF-8 nor Shift-JIS fits.
struct TCharacterChoice {
    std::optional<TCharacterSet> Characters;  // the set, or the fallback when found per file
    bool FindCharacters = false;
};
TCharacterChoice WholeCharacters(const TCommandLine& command);

// The exit status of a refusal: a FILE that names no file is a file error in every mode, as for
// --check, whose 1 means "would change"; the others are refusals.
int StatusOf(TRefusal refusal) noexcept;

// Whether a failure is the system running short of what a waiting group holds.
bool ShortOfRoom(const EInOutError& failure) noexcept;

// One conversion: runs it, tells the user how it went, but for a failure, which it returns. The
// ending given, where a stop may end the program before the run has its end, goes once it has.
TConverted RunOne(const TCommandLine& command, const TConversionTask& task, TGroupPlace place,
                  TStopEnding* ending = nullptr);

// One conversion, its failure told too; its exit status.
int Convert(const TCommandLine& command, const TConversionTask& task,
            TStopEnding* ending = nullptr);

}  // namespace kalvento::cli
