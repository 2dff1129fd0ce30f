#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include "ConversionHost.h"

namespace kalvento::cli {

// The core's host on a terminal: the names come from the command line, the core's texts go to
// standard error (a verdict or a name, the result the user asked for, to standard output), the
// question is asked on the terminal, and Ctrl-C asks the run to stop.
class TTerminalHost final : public TConversionHost {
public:
    struct TSettings {
        std::string InputName;
        std::string OutputName;
        TLineBreakStyle Style = TLineBreakStyle::MsDos;
        bool AssumeYes = false;
        bool ResultsToStandardOutput = false;  // the next notice after the information sound
        bool Interactive = false;              // a terminal to ask on and draw progress on
    };

    explicit TTerminalHost(TSettings settings);

    std::string GetInputName() override { return FSettings.InputName; }
    std::string GetOutputName() override { return FSettings.OutputName; }
    void SetOutputName(std::string_view name) override;
    TLineBreakStyle GetOutputStyle() override { return FSettings.Style; }
    void SetStatusText(std::string_view text) override;
    void ShowProgress(int percent) override;
    void ShowNotice(std::string_view text) override;
    TQuestionAnswer AskYesNo(std::string_view text) override;
    void MakeSound(TBeepKind kind) override;
    void SetRunning(bool running) override;
    void ProcessPendingEvents() override;
    int PendingEventsInterval() override { return 4096; }
    bool StopRequested() override { return FStopRequested; }
    void ClearStopRequest() override { FStopRequested = false; }

    bool RunStarted() const { return FRunStarted; }
    bool ResultShown() const { return FResultShown; }
    bool OutputNameSet() const { return FOutputNameSet; }
    const std::string& OutputName() const { return FSettings.OutputName; }
    const std::string& LastStatus() const { return FStatus; }

    // Ctrl-C: the first asks the running conversion to stop, a second ends the program.
    static void CatchInterrupts();
    static bool Interrupted();

private:
    void DrawProgress();
    void EndProgressLine();

    TSettings FSettings;
    bool FStopRequested = false;
    bool FRunStarted = false;
    bool FOutputNameSet = false;
    bool FResultNext = false;
    bool FResultShown = false;
    bool FProgressShown = false;
    int FPercent = 0;
    std::string FStatus;
};

// A core text as a terminal line: its framing line breaks and the spaces inside them dropped,
// the CR LF inside it turned into LF.
std::string TerminalLine(std::string_view text);

}  // namespace kalvento::cli
