#include "cli/StopSignals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <system_error>
#include <thread>

#include "cli/TerminalHost.h"
#include "core/replace/StopHold.h"

namespace kalvento::cli {

namespace {

constexpr int Stopping[] = {SIGINT, SIGTERM, SIGHUP};

// The stops this run hears: one that the program was started ignoring (nohup's SIGHUP, a
// background job's SIGINT) stays ignored, as the shell that started it asked.
bool Heard[std::size(Stopping)] = {};

// Read by every thread of a run (-j): an atomic that needs no lock, as a handler may touch.
std::atomic<int> ReceivedSignal = 0;
static_assert(std::atomic<int>::is_always_lock_free);

// The run's ending, read and changed with the hold taken.
const std::function<int()>* Ending = nullptr;

// Where no thread hears the stops, the run's own thread does, here.
extern "C" void OnStopSignal(int number) {
    int none = 0;
    ReceivedSignal.compare_exchange_strong(none, number);
    for (std::size_t i = 0; i < std::size(Stopping); ++i) {
        if (Heard[i]) {
            std::signal(Stopping[i], SIG_DFL);  // the next one ends the program at once
        }
    }
}

sigset_t StopSet() noexcept {
    sigset_t stops;
    ::sigemptyset(&stops);
    for (std::size_t i = 0; i < std::size(Stopping); ++i) {
        if (Heard[i]) {
            ::sigaddset(&stops, Stopping[i]);
        }
    }
    return stops;
}

// A second stop: the program ends as the signal ends it, but not while files take their places.
[[noreturn]] void EndAsTheSignalWould(int number) noexcept {
    const TStopHold step;
    std::signal(number, SIG_DFL);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    ::_exit(128 + number);
}

// The thread that hears the stops, every other signal held back: the first is marked for the
// run, which has a moment to end on its own; a second ends the program at once.
void HearStops() noexcept {
    const sigset_t stops = StopSet();
    int first = -1;
    while ((first = ::sigwaitinfo(&stops, nullptr)) < 0) {
    }
    int none = 0;
    ReceivedSignal.compare_exchange_strong(none, first);
    const auto endBy = std::chrono::steady_clock::now() + RunEndsWithin;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
            endBy - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        const timespec wait{static_cast<time_t>(left.count() / 1'000'000'000),
                            static_cast<long>(left.count() % 1'000'000'000)};
        const int again = ::sigtimedwait(&stops, nullptr, &wait);
        if (again > 0) {
            EndAsTheSignalWould(again);
        }
        if (again < 0 && errno == EAGAIN) {
            break;
        }
    }
    EndStoppedRun();
}

}  // namespace

void CatchStopSignals() {
    static bool caught = false;
    if (caught) {
        return;
    }
    caught = true;
    // Every signal held back meanwhile: one that comes goes to the thread that hears it once the
    // signals are let through again.
    const sigset_t before = HoldSignalsOnThisThread();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a wait on a pipe or the terminal ends at the signal
    for (std::size_t i = 0; i < std::size(Stopping); ++i) {
        struct sigaction given {};
        ::sigaction(Stopping[i], nullptr, &given);
        Heard[i] = given.sa_handler != SIG_IGN;
        if (Heard[i]) {
            ::sigaction(Stopping[i], &action, nullptr);
        }
    }
    bool heard = false;
    try {
        std::thread(HearStops).detach();  // it starts with every signal held back
        heard = true;
    } catch (const std::system_error&) {  // no thread (ulimit -u): this one hears them
    }
    // Where a thread hears them, this one holds them back from now on, never letting one in.
    sigset_t after = before;
    if (heard) {
        const sigset_t stops = StopSet();
        ::sigorset(&after, &after, &stops);
    }
    LetSignalsThrough(after);
}

int StopSignal() noexcept {
    return ReceivedSignal.load();
}

int StoppedStatus() noexcept {
    const int signal = ReceivedSignal.load();
    return 128 + (signal != 0 ? signal : SIGINT);
}

TStopEnding::TStopEnding(std::function<int()> tell) : FTell(std::move(tell)) {
    const TStopHold step;
    FOuter = Ending;
    Ending = &FTell;
    FGiven = true;
}

TStopEnding::~TStopEnding() {
    Dismiss();
}

void TStopEnding::Dismiss() {
    const TStopHold step;
    if (FGiven) {
        Ending = FOuter;
        FGiven = false;
    }
}

void EndStoppedRun() noexcept {
    // Held until the program ends: the run's own thread begins no step, nor tells anything, now.
    const TStopHold step;
    EndAnyProgressLine();
    int status = StoppedStatus();
    if (Ending != nullptr) {
        try {
            status = (*Ending)();
        } catch (...) {  // what could not be told is lost with the program
        }
    }
    EndAtOnce(status);
}

void EndAtOnce(int status) noexcept {
    for (FILE* stream : {stdout, stderr}) {
        if (::ftrylockfile(stream) == 0) {
            std::fflush(stream);
            ::funlockfile(stream);
        }
    }
    ::_exit(status);
}

sigset_t HoldSignalsOnThisThread() noexcept {
    sigset_t held;
    ::sigfillset(&held);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
        ::sigdelset(&held, fault);
    }
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &held, &before);
    return before;
}

void LetSignalsThrough(const sigset_t& before) noexcept {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace kalvento::cli
