#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/actions/ConversionHost.h"

namespace kalvento::testing {

// A host that plays the window for the core: it holds the fields, answers questions from a
// script, can ask for a stop in a chosen round of events, and writes down every effect in order:
// sounds, boxes, status, progress, the running state and the names set. Reading a field is no
// effect and is not written down; rounds of events are counted.
class TRecordingHost : public TConversionHost {
public:
    std::string InputName;
    std::string OutputName;
    TLineBreakStyle Style = TLineBreakStyle::MsDos;
    std::deque<TQuestionAnswer> Answers;  // AskYesNo takes the next one; none left fails the test
    int StopInEventRound = 0;             // 1 asks for a stop in the first round of events
    int EventsInterval = 1;               // written bytes between two rounds of events

    std::vector<std::string> Effects;
    std::vector<int> Progress;  // every value handed to ShowProgress, in order
    int EventRounds = 0;
    bool Running = false;
    std::string Status;

    std::string GetInputName() const override { return InputName; }
    std::string GetOutputName() const override { return OutputName; }
    void SetOutputName(std::string_view name) override;
    TLineBreakStyle GetOutputStyle() const override { return Style; }
    void SetStatusText(std::string_view text) override;
    void ShowProgress(int percent) override;
    void ShowNotice(std::string_view text) override;
    TQuestionAnswer AskYesNo(std::string_view text) override;
    void MakeSound(TBeepKind kind) override;
    void SetRunning(bool running) override;
    void ProcessPendingEvents() override;
    int PendingEventsInterval() const override { return EventsInterval; }
    bool StopRequested() const override { return StopFlag; }
    void ClearStopRequest() override { StopFlag = false; }

    bool StopFlag = false;  // the window's stop flag: set by a stop, cleared by each run

    // Hooks into the moments of a run, where a test changes the files under it.
    std::function<void()> OnQuestion;       // as a question is asked
    std::function<void()> OnFirstProgress;  // as the first progress is shown, the input open
    std::function<void(int)> OnEventRound;  // in every round of events, with its number
};

// The calls a refusal makes after the checks: its sound, its box, then back to idle.
std::vector<std::string> RefusalEffects(std::string_view sound, std::string_view text);

}  // namespace kalvento::testing
