#pragma once

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputCapture.h"
#include "cli/StopSignals.h"

namespace kalvento::cli {

// How many files a run takes on at once: -j, else one for each core the process may run on.
int JobsOf(const TCommandLine& command);

// What take tells the run to do next: go on, stop, or go on one file at a time from the one it
// was given, which is done again: the results taken ahead hold what the system ran short of
// (descriptors, room), and are dropped unsaid and undone.
enum class TNext { Go, Stop, OneByOne };

// Whether a run of that many files on that many jobs works ahead of its takes, on threads of its
// own; else each work runs on the calling thread just before its take.
inline bool RunsAhead(std::size_t count, int jobs) noexcept {
    return jobs > 1 && count > 1;
}

// How long the calling thread waits for a result between two looks at the stop.
inline constexpr std::chrono::milliseconds StopLookInterval{20};

// Runs work(i) for every i from 0 to count - 1, and hands each result with what it wrote to
// take(i, result, record) on the calling thread, in the order of i, until take says stop.
// On one job, each work runs on the calling thread just before its take, writing as it goes;
// on more, the works run on that many threads (fewer where the system gives fewer, none: one by
// one), never more than `ahead` past the take (each result may hold files open), each with its
// output kept for take to replay (or drop). stopRequested is asked while the calling thread waits
// for a result; once it answers true, the workers end the file they are on and the run ends.
// A worker that does not end (blocked in an open on a file system whose server does not answer,
// which no signal ends) is waited for until the program's stop ends the program (StopSignals),
// so that nothing the workers use goes away under them. True when a stop ended the run before
// every result was taken.
template <class TResult>
bool RunInOrder(
    std::size_t count, int jobs, const std::function<TResult(std::size_t)>& work,
    const std::function<TNext(std::size_t, TResult&, const TOutputCapture::TRecord&)>& take,
    std::size_t ahead = 256, const std::function<bool()>& stopRequested = {}) {
    // From `first` on, each work on the calling thread just before its take.
    const auto oneByOne = [&](std::size_t first) {
        for (std::size_t i = first; i < count; ++i) {
            TResult result = work(i);
            if (take(i, result, {}) == TNext::Stop) {
                return;
            }
        }
    };
    if (!RunsAhead(count, jobs)) {
        oneByOne(0);
        return false;
    }
    struct TSlot {
        std::optional<TResult> Result;
        TOutputCapture::TRecord Record;
        std::exception_ptr Failure;
        bool Done = false;
    };
    // Files are claimed a few at a time and handed over a few at a time: a small file's check
    // costs less than waking a thread.
    const std::size_t chunk =
        std::max<std::size_t>(1, std::min<std::size_t>(16, ahead / (2 * jobs)));
    std::vector<TSlot> slots(count);
    std::mutex mutex;
    std::condition_variable resultReady;  // the calling thread waits on it
    std::condition_variable roomFree;     // the workers do
    std::condition_variable workerEnded;  // the calling thread, once it has told them to quit
    std::size_t next = 0;
    std::size_t taken = 0;
    std::size_t awaited = 0;  // the slot the calling thread waits for
    bool takerAsleep = false;
    std::size_t workersAsleep = 0;
    std::size_t workersRunning = 0;
    bool quit = false;
    const auto stopped = [&] { return stopRequested && stopRequested(); };
    const auto worker = [&] {
        std::vector<TSlot> done;
        for (;;) {
            std::size_t first = 0;
            std::size_t last = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++workersAsleep;
                roomFree.wait(lock, [&] { return quit || next >= count || next < taken + ahead; });
                --workersAsleep;
                if (quit || next >= count) {
                    --workersRunning;
                    workerEnded.notify_all();
                    if (takerAsleep) {
                        resultReady.notify_one();
                    }
                    return;
                }
                first = next;
                last = std::min({count, next + chunk, taken + ahead});
                next = last;
            }
            done.clear();
            for (std::size_t i = first; i < last; ++i) {
                TSlot slot;
                // Once stopped, the rest of the chunk is nobody's to take.
                if (!stopped()) {
                    TOutputCapture capture;
                    try {
                        slot.Result.emplace(work(i));
                    } catch (...) {
                        slot.Failure = std::current_exception();
                    }
                    slot.Record = capture.Take();
                    slot.Done = true;
                }
                done.push_back(std::move(slot));
            }
            bool wake = false;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                for (std::size_t i = first; i < last; ++i) {
                    slots[i] = std::move(done[i - first]);
                }
                wake = takerAsleep && awaited >= first && awaited < last;
            }
            if (wake) {
                resultReady.notify_one();
            }
        }
    };
    std::vector<std::thread> threads;
    // The workers are told to quit and waited for.
    const auto stop = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        quit = true;
        roomFree.notify_all();
        workerEnded.wait(lock, [&] { return workersRunning == 0; });
        lock.unlock();
        for (std::thread& thread : threads) {
            thread.join();
        }
        threads.clear();
    };
    // The threads start with every signal held back, before a signal can reach them. Where the
    // system gives no more threads (ulimit -u, a container's pids.max), the run goes on with those
    // it has.
    const sigset_t before = HoldSignalsOnThisThread();
    for (int j = 0; j < jobs && static_cast<std::size_t>(j) < count; ++j) {
        try {
            const std::lock_guard<std::mutex> lock(mutex);
            threads.emplace_back(worker);
            ++workersRunning;
        } catch (const std::system_error&) {
            break;
        }
    }
    LetSignalsThrough(before);
    if (threads.empty()) {
        oneByOne(0);
        return false;
    }
    try {
        for (std::size_t i = 0; i < count; ++i) {
            TSlot slot;
            bool freed = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                awaited = i;
                takerAsleep = true;
                // A stop is looked for between waits: a worker may be blocked where no signal
                // reaches it, and the files taken so far are to be told.
                const auto ready = [&] { return slots[i].Done || workersRunning == 0; };
                while (!resultReady.wait_for(lock, StopLookInterval, ready) && !stopped()) {
                }
                takerAsleep = false;
                if (!slots[i].Done) {
                    lock.unlock();
                    stop();
                    return true;
                }
                slot = std::move(slots[i]);
                slots[i] = TSlot{};
                taken = i + 1;
                // A worker that waits for room is woken once a whole chunk is free.
                freed = workersAsleep > 0 && next < count && next + chunk <= taken + ahead;
            }
            if (freed) {
                roomFree.notify_all();
            }
            if (slot.Failure) {
                std::rethrow_exception(slot.Failure);
            }
            const TNext nextStep = take(i, *slot.Result, slot.Record);
            if (nextStep == TNext::Stop) {
                break;
            }
            if (nextStep == TNext::OneByOne) {
                stop();
                slot = TSlot{};
                slots.clear();  // what was done ahead gives back what it holds
                oneByOne(i);
                return false;
            }
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
    return false;
}

// A query of every file of the command, -j of them at once, each file's output replayed in the
// files' order: the worst of their statuses.
int WorstStatusOfEach(const TCommandLine& command, const std::function<int(std::size_t)>& query);

}  // namespace kalvento::cli
