#pragma once

#include <mutex>

namespace kalvento {

// A step that ending the program must not cut in two: files taking their places, and what a run
// tells and counts of them. Where a stop ends the program from a thread of its own, that thread
// takes the hold first and keeps it, so the program ends between two steps, never within one.
// A thread may take it again within its own step. Held for as long as it lives, unless released.
class TStopHold {
public:
    TStopHold();
    TStopHold(const TStopHold&) = delete;
    TStopHold& operator=(const TStopHold&) = delete;

    // Lets a stop end the program for a while (around a wait that no signal ends), and holds again.
    void Release() { FHeld.unlock(); }
    void Take() { FHeld.lock(); }

private:
    std::unique_lock<std::recursive_mutex> FHeld;
};

}  // namespace kalvento
