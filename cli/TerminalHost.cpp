#include "cli/TerminalHost.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

namespace kalvento::cli {

namespace {

volatile std::sig_atomic_t InterruptCount = 0;

extern "C" void OnInterrupt(int) {
    InterruptCount = InterruptCount + 1;
    std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the program at once
}

constexpr std::string_view IdeographicSpace = "\xE3\x80\x80";

bool TrimFront(std::string_view& text) {
    if (!text.empty() && (text.front() == '\r' || text.front() == '\n' || text.front() == ' ')) {
        text.remove_prefix(1);
        return true;
    }
    if (text.substr(0, IdeographicSpace.size()) == IdeographicSpace) {
        text.remove_prefix(IdeographicSpace.size());
        return true;
    }
    return false;
}

bool TrimBack(std::string_view& text) {
    if (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
        return true;
    }
    if (text.size() >= IdeographicSpace.size() &&
        text.substr(text.size() - IdeographicSpace.size()) == IdeographicSpace) {
        text.remove_suffix(IdeographicSpace.size());
        return true;
    }
    return false;
}

// Reads one line from the terminal; false at its end or when Ctrl-C broke the read.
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

std::string TerminalLine(std::string_view text) {
    while (TrimFront(text)) {
    }
    while (TrimBack(text)) {
    }
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            line += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += text[i];
        }
    }
    return line;
}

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

TQuestionAnswer TTerminalHost::AskYesNo(std::string_view text) {
    EndProgressLine();
    if (FSettings.AssumeYes) {
        return TQuestionAnswer::Yes;
    }
    std::cerr << TerminalLine(text);
    if (!FSettings.Interactive) {
        std::cerr << " いいえ (no terminal to ask on; --yes replaces it)" << std::endl;
        return TQuestionAnswer::Closed;
    }
    for (;;) {
        std::cerr << " [はい(y)/いいえ(n)] " << std::flush;
        std::string answer;
        if (!ReadAnswer(answer) || Interrupted()) {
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
    if (Interrupted()) {
        FStopRequested = true;
    }
}

void TTerminalHost::CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a read waiting on the terminal ends at Ctrl-C
    sigaction(SIGINT, &action, nullptr);
}

bool TTerminalHost::Interrupted() {
    return InterruptCount > 0;
}

}  // namespace kalvento::cli
