#pragma once

#include <string>
#include <string_view>

#include "core/actions/BeepKind.h"
#include "core/actions/QuestionAnswer.h"
#include "core/text/LineBreakStyle.h"

namespace kalvento {

// Everything the core asks of the window: its fields, the feedback it gives and its event pump.
// Names and texts are byte strings; the core's own texts are UTF-8.
class TConversionHost {
public:
    virtual ~TConversionHost() = default;

    virtual std::string GetInputName() const = 0;
    virtual std::string GetOutputName() const = 0;
    virtual void SetOutputName(std::string_view name) = 0;
    virtual TLineBreakStyle GetOutputStyle() const = 0;

    // Shows the text in the status bar; the same text again changes nothing.
    virtual void SetStatusText(std::string_view text) = 0;
    // Shows the value held within 0 to 100; an unchanged value costs nothing.
    virtual void ShowProgress(int percent) = 0;
    // Modal information box; returns when it is closed.
    virtual void ShowNotice(std::string_view text) = 0;
    // Modal question box with the buttons yes and no.
    virtual TQuestionAnswer AskYesNo(std::string_view text) = 0;
    // Plays the sound and returns at once.
    virtual void MakeSound(TBeepKind kind) = 0;
    // True disables the five action buttons and enables stop; false does the reverse.
    virtual void SetRunning(bool running) = 0;

    // Handles whatever events are waiting and returns without waiting for more. A stop can only
    // be requested from inside this call, so the run reads StopRequested after it.
    virtual void ProcessPendingEvents() = 0;
    // How many written bytes may pass between two calls of ProcessPendingEvents; asked once per
    // run. 1, every byte, unless the host knows that rounds of events are worth batching.
    virtual int PendingEventsInterval() const { return 1; }
    virtual bool StopRequested() const = 0;
    virtual void ClearStopRequest() = 0;
};

}  // namespace kalvento
