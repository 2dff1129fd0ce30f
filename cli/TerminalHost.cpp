#include "cli/TerminalHost.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "cli/StopSignals.h"
#include "cli/TerminalText.h"
#include "core/CoreTexts.h"

namespace kalvento::cli {

namespace {

// Reads one line from the terminal; false at its end or when a signal broke the read.
bool ReadAnswer(std::string& answer) {
    answer.clear();
    char c = 0;
    for (;;) {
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

}  // namespace

TTerminalHost::TTerminalHost(TSettings settings) : FSettings(std::move(settings)) {}

void TTerminalHost::SetStatusText(std::string_view text) {
    FStatus = text;
    if (FSettings.Interactive) {
        DrawProgress();
    }
}

void TTerminalHost::ShowProgress(int percent) {
    FPercent = std::clamp(percent, 0, 100);
    if (FSettings.Interactive) {
        DrawProgress();
    }
}

void TTerminalHost::DrawProgress() {
    constexpr int Width = 30;
    const int filled = FPercent * Width / 100;
    std::cerr << '\r' << FStatus << " [" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(Width - filled), '.') << "] " << FPercent
              << "%  " << std::flush;
    FProgressShown = true;
}

void TTerminalHost::EndProgressLine() {
    if (FProgressShown) {
        std::cerr << '\n';
        FProgressShown = false;
    }
}

void TTerminalHost::ShowNotice(std::string_view text) {
    EndProgressLine();
    std::cerr << TerminalLine(text) << std::endl;
}

TQuestionAnswer TTerminalHost::AskYesNo(std::string_view) {
    EndProgressLine();
    if (FSettings.AssumeYes) {
        return TQuestionAnswer::Yes;
    }
    // The core's question, with the name as the terminal can show it: the user must read the
    // name of the file that will be replaced, not what its bytes make the terminal do.
    const std::string shownName = ShownName(FSettings.OutputName, STDERR_FILENO);
    std::cerr << TerminalLine(texts::OutputExistsQuestion(shownName));
    if (!FSettings.Interactive) {
        std::cerr << " いいえ (no terminal to ask on; --yes replaces it)" << std::endl;
        return TQuestionAnswer::Closed;
    }
    for (;;) {
        std::cerr << " [はい(y)/いいえ(n)] " << std::flush;
        std::string answer;
        if (!ReadAnswer(answer) || StopSignal() != 0) {
            std::cerr << std::endl;
            return TQuestionAnswer::Closed;
        }
        if (answer == "y" || answer == "Y" || answer == "yes" || answer == "はい") {
            return TQuestionAnswer::Yes;
        }
        if (answer == "n" || answer == "N" || answer == "no" || answer == "いいえ") {
            return TQuestionAnswer::No;
        }
    }
}

void TTerminalHost::MakeSound(TBeepKind) {
    // No sound on a terminal: a beep in a script's log helps nobody.
}

void TTerminalHost::SetRunning(bool running) {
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

}  // namespace kalvento::cli
