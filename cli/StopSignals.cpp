#include "cli/StopSignals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace kalvento::cli {

namespace {

constexpr int Stopping[] = {SIGINT, SIGTERM, SIGHUP};

// Read by every thread of a run (-j): an atomic that needs no lock, as a handler may touch.
std::atomic<int> ReceivedSignal = 0;
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int number) {
    int none = 0;
    ReceivedSignal.compare_exchange_strong(none, number);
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
    return ReceivedSignal.load();
}

int StoppedStatus() noexcept {
    const int signal = ReceivedSignal.load();
    return 128 + (signal != 0 ? signal : SIGINT);
}

void EndAtOnce(int status) noexcept {
    try {
        std::cout.flush();
        std::cerr.flush();
    } catch (...) {  // what could not be written is lost with the program
    }
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace kalvento::cli
