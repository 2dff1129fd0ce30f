#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include "core/ConversionHost.h"

namespace kalvento::cli {

// The core's host on a terminal: the names come from the command line, the core's texts go to
// standard error, the question is asked on the terminal, and Ctrl-C asks the run to stop.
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
    bool StopRequested() const override { return FStopRequested; }
    void ClearStopRequest() override { FStopRequested = false; }

    // Ctrl-C: the first asks the running conversion to stop, a second ends the program.
    static void CatchInterrupts();
    static bool Interrupted();

private:
    void DrawProgress();
    void EndProgressLine();

    TSettings FSettings;
    bool FStopRequested = false;
    bool FProgressShown = false;
    int FPercent = 0;
    std::string FStatus;
};

// A core text as a terminal line: its framing line breaks and the spaces inside them dropped,
// the CR LF inside it turned into LF.
std::string TerminalLine(std::string_view text);

}  // namespace kalvento::cli
