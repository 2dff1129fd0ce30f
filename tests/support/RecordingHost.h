#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "ConversionHost.h"

namespace kalvento::testing {

// A host that plays the window for the core: it holds the fields, answers questions from a
// script, can ask for a stop in a chosen round of events, and writes down every call in order.
// The per-byte calls (events, stop flag) are counted rather than written down.
class TRecordingHost : public TConversionHost {
public:
    std::string InputName;
    std::string OutputName;
    TLineBreakStyle Style = TLineBreakStyle::MsDos;
    std::deque<TQuestionAnswer> Answers;  // AskYesNo takes the next one; none left fails the test
    int StopInEventRound = 0;             // 1 asks for a stop in the first round of events
    int EventsInterval = 1;               // written bytes between two rounds of events

    std::vector<std::string> Calls;
    std::vector<int> Progress;  // every value handed to ShowProgress, in order
    int EventRounds = 0;
    bool Running = false;
    std::string Status;

    std::string GetInputName() override;
    std::string GetOutputName() override;
    void SetOutputName(std::string_view name) override;
    TLineBreakStyle GetOutputStyle() override;
    void SetStatusText(std::string_view text) override;
    void ShowProgress(int percent) override;
    void ShowNotice(std::string_view text) override;
    TQuestionAnswer AskYesNo(std::string_view text) override;
    void MakeSound(TBeepKind kind) override;
    void SetRunning(bool running) override;
    void ProcessPendingEvents() override;
    int PendingEventsInterval() override { return EventsInterval; }
    bool StopRequested() override { return FStopRequested; }
    void ClearStopRequest() override;

private:
    bool FStopRequested = false;
};

// The calls a refusal makes after the checks: its sound, its box, then back to idle.
std::vector<std::string> RefusalCalls(std::string_view sound, std::string_view text);

}  // namespace kalvento::testing
