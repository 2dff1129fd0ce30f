#include "RecordingHost.h"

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
    return "?";
}

}  // namespace

std::string TRecordingHost::GetInputName() {
    Calls.emplace_back("GetInputName");
    return InputName;
}

std::string TRecordingHost::GetOutputName() {
    Calls.emplace_back("GetOutputName");
    return OutputName;
}

void TRecordingHost::SetOutputName(std::string_view name) {
    Calls.push_back("SetOutputName " + std::string(name));
    OutputName = name;
}

TLineBreakStyle TRecordingHost::GetOutputStyle() {
    Calls.emplace_back("GetOutputStyle");
    return Style;
}

void TRecordingHost::SetStatusText(std::string_view text) {
    Calls.push_back("SetStatusText " + std::string(text));
    Status = text;
}

void TRecordingHost::ShowProgress(int percent) {
    Calls.push_back("ShowProgress " + std::to_string(percent));
    Progress.push_back(percent);
}

void TRecordingHost::ShowNotice(std::string_view text) {
    Calls.push_back("ShowNotice " + std::string(text));
}

TQuestionAnswer TRecordingHost::AskYesNo(std::string_view text) {
    Calls.push_back("AskYesNo " + std::string(text));
    if (Answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text;
        return TQuestionAnswer::No;
    }
    const TQuestionAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void TRecordingHost::MakeSound(TBeepKind kind) {
    Calls.push_back(std::string("MakeSound ") + SoundName(kind));
}

void TRecordingHost::SetRunning(bool running) {
    Calls.push_back(running ? "SetRunning 1" : "SetRunning 0");
    Running = running;
}

void TRecordingHost::ProcessPendingEvents() {
    if (++EventRounds == StopInEventRound) {
        FStopRequested = true;
    }
}

void TRecordingHost::ClearStopRequest() {
    Calls.emplace_back("ClearStopRequest");
    FStopRequested = false;
}

std::vector<std::string> RefusalCalls(std::string_view sound, std::string_view text) {
    return {"MakeSound " + std::string(sound), "ShowNotice " + std::string(text), "SetRunning 0"};
}

}  // namespace kalvento::testing
