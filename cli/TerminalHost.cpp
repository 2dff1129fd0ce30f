#include "cli/TerminalHost.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>

#include "cli/Messages.h"
#include "cli/OutputCapture.h"
#include "cli/StopSignals.h"
#include "cli/TerminalText.h"
#include "core/file/FileDescriptor.h"
#include "core/replace/StopHold.h"

namespace kalvento::cli {

namespace {

// Whether a progress bar's line waits for its end on standard error, for a stop that ends the
// program from another thread.
std::atomic<bool> ProgressLineOpen = false;

// While the question waits for its answer, a stop signal ends the wait, also one that came just
// before the wait began.
class TStopEndsTheWait final : public TWaitHandler {
public:
    bool KeepWaiting() override { return StopSignal() == 0; }
};

// Reads one line from the terminal; false at its end or when a stop signal came.
bool ReadAnswer(std::string& answer) {
    answer.clear();
    char c = 0;
    TStopEndsTheWait stop;
    for (;;) {
        if (!stop.KeepWaiting() || !WaitUntilReady(STDIN_FILENO, POLLIN, &stop)) {
            return false;
        }
        const ssize_t count = ::read(STDIN_FILENO, &c, 1);
        if (count <= 0) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
        answer += c;
    }
}

bool AnswersYes(const std::string& answer) {
    return answer == "y" || answer == "Y" || answer == "yes" || answer == _("yes") ||
           answer == "はい";
}

bool AnswersNo(const std::string& answer) {
    return answer == "n" || answer == "N" || answer == "no" || answer == _("no") ||
           answer == "いいえ";
}

}  // namespace

TTerminalHost::TTerminalHost(TSettings settings) : FSettings(std::move(settings)) {}

void TTerminalHost::ShowProgress(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == FPercent) {
        return;
    }
    FPercent = percent;
    if (FSettings.ShowsProgress && FRunning) {
        DrawProgress();
    }
}

void TTerminalHost::DrawProgress() {
    const TStopHold whole;  // a stop that ends the program ends the line after it
    constexpr int Width = 30;
    const int filled = FPercent * Width / 100;
    Errors() << '\r' << MessageStart() << FSettings.ProgressLabel << " ["
             << std::string(static_cast<std::size_t>(filled), '#')
             << std::string(static_cast<std::size_t>(Width - filled), '.') << "] " << FPercent
             << "%  " << std::flush;
    FProgressShown = true;
    ProgressLineOpen.store(true, std::memory_order_relaxed);
}

void TTerminalHost::EndProgressLine() {
    const TStopHold whole;
    if (FProgressShown) {
        Errors() << '\n';
        FProgressShown = false;
        ProgressLineOpen.store(false, std::memory_order_relaxed);
    }
}

TQuestionAnswer TTerminalHost::AskYesNo(std::string_view) {
    EndProgressLine();
    if (!FSettings.ReplaceHint.empty()) {
        Errors() << MessageStart() << FSettings.ReplaceHint << std::endl;
    }
    if (FSettings.AssumeYes) {
        return TQuestionAnswer::Yes;
    }
    // The user must read the name of the file that will be replaced, not what its bytes make
    // the terminal do.
    const std::string question =
        MessageStart() + Format(_("%s already exists. Replace it?"),
                                ShownName(FSettings.OutputName, STDERR_FILENO).c_str());
    if (!FSettings.CanAsk) {
        Errors() << question << ' ' << _("no (no terminal to ask on; --yes replaces it)")
                 << std::endl;
        return TQuestionAnswer::Closed;
    }
    for (;;) {
        Errors() << question << ' ' << _("[y/n]") << ' ' << std::flush;
        std::string answer;
        if (!ReadAnswer(answer) || StopSignal() != 0) {
            Errors() << std::endl;
            return TQuestionAnswer::Closed;
        }
        if (AnswersYes(answer)) {
            return TQuestionAnswer::Yes;
        }
        if (AnswersNo(answer)) {
            return TQuestionAnswer::No;
        }
    }
}

void TTerminalHost::SetRunning(bool running) {
    FRunning = running;
    if (running && FSettings.ShowsProgress) {
        FPercent = std::max(FPercent, 0);
        DrawProgress();
    }
    if (!running) {
        EndProgressLine();
    }
}

void TTerminalHost::ProcessPendingEvents() {
    if (StopSignal() != 0) {
        FStopRequested = true;
    }
}

bool TTerminalHost::StopRequested() const {
    return FStopRequested || StopSignal() != 0;
}

void EndAnyProgressLine() {
    if (ProgressLineOpen.exchange(false, std::memory_order_relaxed)) {
        Errors() << '\n';
    }
}

}  // namespace kalvento::cli
