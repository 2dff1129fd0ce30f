#pragma once

#include <signal.h>

#include <chrono>
#include <functional>

namespace kalvento::cli {

// Ctrl-C (SIGINT), SIGTERM and SIGHUP stop a conversion as 中止 does: the first asks the run to
// stop; a second ends the program at once, as the signal would, once no file is being put in
// place. From the first call on, a thread of the program's own hears them (every other thread
// holds them back), so that a stop is heard while the run's thread waits where no signal reaches
// it (an open on a file system whose server does not answer); the run looks at StopSignal in its
// waits, a few milliseconds at a time. Where the system gives no thread for it, the run's own
// thread hears them, as a program of one thread does.
void CatchStopSignals();

// The signal that asked for a stop, or 0 while none has.
int StopSignal() noexcept;

// The exit status of a run that a signal stopped: 128 + its number (130 for Ctrl-C).
int StoppedStatus() noexcept;

// How long a run has, from the first stop, to end on its own: then the program ends it, with
// the ending the run gave (TStopEnding), between two of its steps (TStopHold).
inline constexpr std::chrono::milliseconds RunEndsWithin{500};

// What a run tells when the program ends it at a stop, and the status it ends with: given for as
// long as the run may be ended so (an inner one stands for its outer until it goes). `tell` runs
// on another thread, with the hold taken (TStopHold): whatever it reads, the run changes with the
// hold taken too. Without one, the program ends with StoppedStatus without a word.
class TStopEnding {
public:
    explicit TStopEnding(std::function<int()> tell);
    ~TStopEnding();
    TStopEnding(const TStopEnding&) = delete;
    TStopEnding& operator=(const TStopEnding&) = delete;

    // The run tells its own end from here: a stop that ends the program later tells what the
    // outer ending tells, or nothing.
    void Dismiss();

private:
    std::function<int()> FTell;
    const std::function<int()>* FOuter = nullptr;
    bool FGiven = false;
};

// Ends the program now, from any thread, as a stop that the run did not end in time ends it: the
// run's ending told, the status it gives. Once the hold is had, nothing of the run begins again.
[[noreturn]] void EndStoppedRun() noexcept;

// Ends the program at once with the status, what it wrote on its standard streams written out
// (but for a stream that another thread holds, waiting for its reader).
[[noreturn]] void EndAtOnce(int status) noexcept;

// Holds back every signal on the thread that calls it, but the faults a program raises itself: a
// worker's, so that only the program's own threads take the signals sent to it (the stop's, the
// lease's). Gives back the signals held before.
sigset_t HoldSignalsOnThisThread() noexcept;
void LetSignalsThrough(const sigset_t& before) noexcept;

}  // namespace kalvento::cli
