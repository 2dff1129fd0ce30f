#include "cli/Counting.h"

#include "cli/Actions.h"
#include "cli/Conversion.h"
#include "cli/Messages.h"
#include "core/actions/InputFileCheck.h"
#include "core/file/FileErrors.h"

namespace kalvento::cli {

namespace {

// --info tells what each text is; --check only whether a conversion would change it.
TCountSettings CountSettings(const TCommandLine& command, bool describe) {
    const TCharacterChoice choice = WholeCharacters(command);
    return {.Characters = choice.Characters,
            .FindCharacters = choice.FindCharacters,
            .Columns = command.Columns,
            .DescribeText = describe,
            .ToEncoding = command.ToEncoding,
            .FromEncoding = command.InputEncoding,
            .Mark = command.Mark,
            .Replace = command.Replace};
}

}  // namespace

TCounted CountFile(const TCommandLine& command, const TFileArgument& file,
                   const std::string& prefix, bool describe) {
    try {
        if (file.Standard) {
            return {CountStandardInputLineBreaks(CountSettings(command, describe)), Done};
        }
        if (const std::optional<TRefusal> refusal = CheckInputName(file.Name)) {
            Tell(prefix, RefusalMessage(*refusal, file.Name));
            return {std::nullopt, StatusOf(*refusal)};
        }
        return {CountLineBreaks(file.Name, CountSettings(command, describe)), Done};
    } catch (const EInOutError& failure) {
        Tell(prefix, FileErrorMessage(failure));
        return {std::nullopt, FileError};
    }
}

}  // namespace kalvento::cli
