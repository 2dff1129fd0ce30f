#include "cli/StopSignals.h"

#include <csignal>

namespace kalvento::cli {

namespace {

constexpr int Stopping[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t ReceivedSignal = 0;

extern "C" void OnStopSignal(int number) {
    if (ReceivedSignal == 0) {
        ReceivedSignal = number;
    }
    for (const int signal : Stopping) {
        std::signal(signal, SIG_DFL);  // the next one ends the program at once
    }
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a wait on a pipe or the terminal ends at the signal
    for (const int signal : Stopping) {
        sigaction(signal, &action, nullptr);
    }
}

int StopSignal() noexcept {
    return ReceivedSignal;
}

int StoppedStatus() noexcept {
    return 128 + (ReceivedSignal != 0 ? ReceivedSignal : SIGINT);
}

}  // namespace kalvento::cli
