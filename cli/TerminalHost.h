#pragma once

#include <string>

#include "core/actions/ConversionHost.h"

namespace kalvento::cli {

// The core's host on a terminal: the names come from the command line, the question is asked on
// the terminal, a progress bar runs on standard error, and a stop signal (Ctrl-C, SIGTERM, SIGHUP)
// asks the run to stop. The core's boxes and status texts are the window's: on a terminal,
// kalvento-cli tells what happened from each action's outcome, in the user's language.
class TTerminalHost final : public TConversionHost {
public:
    struct TSettings {
        std::string InputName = {};
        std::string OutputName = {};
        TLineBreakStyle Style = TLineBreakStyle::MsDos;
        bool AssumeYes = false;
        bool CanAsk = false;             // a terminal to ask on, which is not the input's
        bool ShowsProgress = false;      // standard error is a terminal, and not under the data
        std::string ProgressLabel = {};  // what the progress bar is about
        std::string ReplaceHint = {};    // told before an existing output is replaced
    };

    explicit TTerminalHost(TSettings settings);

    std::string GetInputName() const override { return FSettings.InputName; }
    std::string GetOutputName() const override { return FSettings.OutputName; }
    void SetOutputName(std::string_view name) override { FSettings.OutputName = name; }
    TLineBreakStyle GetOutputStyle() const override { return FSettings.Style; }
    void SetStatusText(std::string_view) override {}
    void ShowProgress(int percent) override;
    void ShowNotice(std::string_view) override {}
    TQuestionAnswer AskYesNo(std::string_view) override;
    void MakeSound(TBeepKind) override {}  // a beep in a script's log helps nobody
    void SetRunning(bool running) override;
    void ProcessPendingEvents() override;
    int PendingEventsInterval() const override { return 4096; }
    // A stop signal counts whenever it came: also after the last round of events.
    bool StopRequested() const override;
    void ClearStopRequest() override { FStopRequested = false; }

private:
    void DrawProgress();
    void EndProgressLine();

    TSettings FSettings;
    bool FStopRequested = false;
    bool FRunning = false;
    bool FProgressShown = false;
    int FPercent = -1;
};

// Ends the line of a progress bar that a run left on standard error: where a stop ends the program
// from another thread, before it tells its ending.
void EndAnyProgressLine();

}  // namespace kalvento::cli
