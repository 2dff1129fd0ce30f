/*
 * Counts the line breaks of one FILE for --info and --check, or tells why there are none.
 * CountFile chooses its path by what the FILE is. Standard input is counted as it comes. A name
 * the input check refuses is told and given its refusal status. A file found by --recursive goes
 * through CountFoundFile. Any other name is opened by OpenForAQuery, which refuses another user's
 * symbolic link, and is counted from its descriptor. Each path builds its settings from the
 * command line through CountSettings, and an EInOutError raised on any path is told as a file
 * error.
 */
#include "cli/Counting.h"

#include <variant>

#include "cli/Actions.h"
#include "cli/Conversion.h"
#include "cli/Messages.h"
#include "core/actions/InputFileCheck.h"
#include "core/file/FileErrors.h"
#include "core/replace/OutputFile.h"

namespace kalvento::cli {

namespace {

// --info tells what each text is; --check only whether a conversion would change it.
TCountSettings CountSettings(const TCommandLine& command, bool describe,
                             const TReportSettings& report) {
    // The choice is made afresh for each call: with FindCharacters set, the counting looks for the
    // characters per file and Characters is only its fallback.
    const TCharacterChoice choice = WholeCharacters(command);
    return {.Characters = choice.Characters,
            .FindCharacters = choice.FindCharacters,
            .Columns = command.Columns,
            .DescribeText = describe,
            .Width = FoldWidthOf(command),
            .ReportPlaces = report.Places,
            .LineLimit = report.Limit,
            .ToEncoding = command.ToEncoding,
            .FromEncoding = command.InputEncoding,
            .Mark = command.Mark,
            .Replace = command.Replace};
}

}  // namespace

std::string AnotherUsersLinkText() {
    return _(
        "leads through a symbolic link of another user, which is not followed; left as it "
        "was");
}

std::optional<TFileDescriptor> OpenForAQuery(const TFileArgument& file, const std::string& prefix) {
    // TLinkTrust::OwnAndSystem follows only this user's and root's links, so a path through anyone
    // else's link comes back as TLeftAlone instead of a descriptor.
    std::variant<TFileDescriptor, TLeftAlone> opened = ConcerningFile(
        TFileRole::Input, [&] { return OpenInputFile(file.Name, TLinkTrust::OwnAndSystem); });
    // Whatever TLeftAlone comes back, it is told as another user's link, and the FILE gets no
    // descriptor.
    if (std::holds_alternative<TLeftAlone>(opened)) {
        Tell(prefix, AnotherUsersLinkText());
        return std::nullopt;
    }
    return std::get<TFileDescriptor>(std::move(opened));
}

// Five reasons lie in the file's bytes or kind; any other reason is told by the caller as another
// user's link.
bool LeftAloneForItsBytes(TLeftAlone reason) noexcept {
    return reason == TLeftAlone::NulBytes || reason == TLeftAlone::Utf16 ||
           reason == TLeftAlone::Utf32 || reason == TLeftAlone::DataAfterEndMark ||
           reason == TLeftAlone::NotAPlainFile;
}

TCounted CountFile(const TCommandLine& command, const TFileArgument& file,
                   const std::string& prefix, bool describe, const TReportSettings& report) {
    try {
        // Standard input skips the name check and cannot be left alone, so it returns Done unless
        // counting raises.
        if (file.Standard) {
            return {CountStandardInputLineBreaks(CountSettings(command, describe, report)), Done};
        }
        // A refused name is told with the system's cause, and StatusOf turns a FILE naming no file
        // into a file error.
        if (const std::optional<TRefusal> refusal = CheckInputName(file.Name)) {
            Tell(prefix, RefusalMessage(*refusal, file.Name));
            return {std::nullopt, StatusOf(*refusal)};
        }
        if (file.Found) {
            const TFoundFileCounts found =
                CountFoundFile(file.Name, CountSettings(command, describe, report));
            // Status keeps its default Done, so a tree full of images ends without error and
            // without a message.
            if (found.LeftAlone && LeftAloneForItsBytes(*found.LeftAlone)) {
                return {.Skipped = true};
            }
            // Any other reason for a found file is told as another user's link and refused.
            if (found.LeftAlone) {
                Tell(prefix, AnotherUsersLinkText());
                return {.Status = Refused};
            }
            return {found.Counts, Done};
        }
        std::optional<TFileDescriptor> opened = OpenForAQuery(file, prefix);
        // OpenForAQuery has already told the refusal, so only the status is set here.
        if (!opened) {
            return {.Status = Refused};
        }
        return {CountOpenedFile(std::move(*opened), CountSettings(command, describe, report)),
                Done};
    } catch (const EInOutError& failure) {
        Tell(prefix, FileErrorMessage(failure));
        return {std::nullopt, FileError};
    }
}

}  // namespace kalvento::cli
