#pragma once

#include <string>

#include "core/ConversionHost.h"

namespace kalvento::cli {

// The core's host on a terminal: the names come from the command line, the core's texts go to
// standard error, the question is asked on the terminal, and a stop signal (Ctrl-C, SIGTERM,
// SIGHUP) asks the run to stop.
class TTerminalHost final : public TConversionHost {
public:
    struct TSettings {
        std::string InputName;
        std::string OutputName;
        TLineBreakStyle Style = TLineBreakStyle::MsDos;
        bool AssumeYes = false;
        bool Interactive = false;  // a terminal to ask on and draw progress on
    };

    explicit TTerminalHost(TSettings settings);

    std::string GetInputName() const override { return FSettings.InputName; }
    std::string GetOutputName() const override { return FSettings.OutputName; }
    void SetOutputName(std::string_view name) override { FSettings.OutputName = name; }
    TLineBreakStyle GetOutputStyle() const override { return FSettings.Style; }
    void SetStatusText(std::string_view text) override;
    void ShowProgress(int percent) override;
    void ShowNotice(std::string_view text) override;
    TQuestionAnswer AskYesNo(std::string_view text) override;
    void MakeSound(TBeepKind kind) override;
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
    bool FProgressShown = false;
    int FPercent = 0;
    std::string FStatus;
};

}  // namespace kalvento::cli
