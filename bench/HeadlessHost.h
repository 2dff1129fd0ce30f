/*
 * Implements the conversion host for runs without a window. The input and output names come from
 * the constructor. Every question is answered yes, and status text, progress, notices, sounds and
 * the running flag are dropped. A stop is never requested, so a conversion driven through it runs
 * unattended to its end.
 */
#pragma once

#include <string>

#include "core/actions/ConversionHost.h"

namespace kalvento::bench {

// The core's host without a window: fixed names, yes to every question, no feedback.
class THeadlessHost final : public TConversionHost {
public:
    THeadlessHost(std::string input, std::string output)
        : FInput(std::move(input)), FOutput(std::move(output)) {}

    std::string GetInputName() const override { return FInput; }
    std::string GetOutputName() const override { return FOutput; }
    // Keeps a new output name, so later GetOutputName calls return it.
    void SetOutputName(std::string_view name) override { FOutput = name; }
    TLineBreakStyle GetOutputStyle() const override { return TLineBreakStyle::MsDos; }
    void SetStatusText(std::string_view) override {}
    void ShowProgress(int) override {}
    void ShowNotice(std::string_view) override {}
    TQuestionAnswer AskYesNo(std::string_view) override { return TQuestionAnswer::Yes; }
    void MakeSound(TBeepKind) override {}
    void SetRunning(bool) override {}
    void ProcessPendingEvents() override {}
    int PendingEventsInterval() const override { return 1024; }  // no events to handle anyway
    bool StopRequested() const override { return false; }
    void ClearStopRequest() override {}

private:
    std::string FInput;
    std::string FOutput;
};

}  // namespace kalvento::bench
