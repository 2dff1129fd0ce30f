/*
 * Sends a parsed command line to the action for its files. Recursive runs first expand folders
 * into files, then keep the worse of the expansion's status and the action's.
 */
#include "cli/Actions.h"

#include "cli/Commands.h"
#include "cli/StopSignals.h"
#include "cli/TreeWalk.h"

namespace kalvento::cli {

int WorseStatus(int first, int second) noexcept {
    // Higher is worse, so taking the larger picks the worse; 1 and 130 give 130.
    return first > second ? first : second;  // 0, 1, 2, then 128 + a signal's number
}

namespace {

int RunFiles(const TCommandLine& command) {
    switch (command.Action) {
        case TAction::Convert:
            // Only the converting actions catch stop signals; analyse, name, info and check run
            // without them.
            CatchStopSignals();
            return ConvertOne(command);
        case TAction::Auto:
        case TAction::InPlace:
            CatchStopSignals();
            return ConvertEach(command);
        case TAction::Analyse:
            return AnalyseEach(command);
        case TAction::Name:
            return NameEach(command);
        case TAction::Info:
            return InfoEach(command);
        case TAction::Check:
            return CheckEach(command);
        // Help and Version have no files to act on and end as BadUsage.
        case TAction::Help:
        case TAction::Version:
            break;
    }
    return BadUsage;
}

}  // namespace

int RunCommand(const TCommandLine& command) {
    if (!command.Recursive) {
        return RunFiles(command);
    }
    // A stop while the folders are walked ends the run as it would end a conversion.
    if (command.Action == TAction::InPlace) {
        CatchStopSignals();
    }
    TCommandLine walked = command;
    TExpandedFiles expanded = ExpandFolders(command);
    walked.Files = std::move(expanded.Files);
    // When no files are found, the expansion's status is returned and no action runs.
    if (walked.Files.empty()) {
        return expanded.Status;
    }
    return WorseStatus(expanded.Status, RunFiles(walked));
}

}  // namespace kalvento::cli
