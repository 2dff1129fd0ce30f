/*
 * A host that records each call as a string in Effects, in call order, and keeps the latest output
 * name, status and running state. It answers questions from the Answers queue. Hooks let a test
 * act at the first progress, at each question and at each round of events.
 */
#include "tests/support/RecordingHost.h"

#include <gtest/gtest.h>

namespace kalvento::testing {

namespace {

const char* SoundName(TBeepKind kind) {
    switch (kind) {
        case TBeepKind::Default:
            return "Default";
        case TBeepKind::Question:
            return "Question";
        case TBeepKind::Warning:
            return "Warning";
        case TBeepKind::Information:
            return "Information";
    }
    // A value outside the four listed kinds.
    return "?";
}

}  // namespace

void TRecordingHost::SetOutputName(std::string_view name) {
    Effects.push_back("SetOutputName " + std::string(name));
    OutputName = name;
}

void TRecordingHost::SetStatusText(std::string_view text) {
    Effects.push_back("SetStatusText " + std::string(text));
    Status = text;
}

void TRecordingHost::ShowProgress(int percent) {
    // The hook runs before the first progress value is recorded.
    if (Progress.empty() && OnFirstProgress) {
        OnFirstProgress();
    }
    Effects.push_back("ShowProgress " + std::to_string(percent));
    Progress.push_back(percent);
}

void TRecordingHost::ShowNotice(std::string_view text) {
    Effects.push_back("ShowNotice " + std::string(text));
}

TQuestionAnswer TRecordingHost::AskYesNo(std::string_view text) {
    if (OnQuestion) {
        OnQuestion();
    }
    Effects.push_back("AskYesNo " + std::string(text));
    // An unplanned question fails the test but answers No, so the run goes on.
    if (Answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text;
        return TQuestionAnswer::No;
    }
    const TQuestionAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void TRecordingHost::MakeSound(TBeepKind kind) {
    Effects.push_back(std::string("MakeSound ") + SoundName(kind));
}

void TRecordingHost::SetRunning(bool running) {
    Effects.push_back(running ? "SetRunning 1" : "SetRunning 0");
    Running = running;
}

void TRecordingHost::ProcessPendingEvents() {
    // Rounds count from 1. StopFlag is set in the round whose number equals StopInEventRound.
    if (++EventRounds == StopInEventRound) {
        StopFlag = true;
    }
    if (OnEventRound) {
        OnEventRound(EventRounds);
    }
}

// The three effects a refusal leaves, in their order: the sound, the notice, then the stop.
std::vector<std::string> RefusalEffects(std::string_view sound, std::string_view text) {
    return {"MakeSound " + std::string(sound), "ShowNotice " + std::string(text), "SetRunning 0"};
}

}  // namespace kalvento::testing
