#pragma once

#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputCapture.h"

namespace kalvento::cli {

// How many files a run takes on at once: -j, else one for each core the process may run on.
int JobsOf(const TCommandLine& command);

// Holds back every signal on the thread that calls it, but the faults a program raises itself:
// a worker's, so that the stop signals and the lease's come to the run's own thread alone, which
// holds them back while a group of files takes its places.
// Gives back the signals held before.
sigset_t HoldSignalsOnThisThread() noexcept;
void LetSignalsThrough(const sigset_t& before) noexcept;

// What take tells the run to do next: go on, stop, or go on one file at a time from the one it
// was given, which is done again: the results taken ahead hold what the system ran short of
// (descriptors, room), and are dropped unsaid and undone.
enum class TNext { Go, Stop, OneByOne };

// Runs work(i) for every i from 0 to count - 1, and hands each result with what it wrote to
// take(i, result, record) on the calling thread, in the order of i, until take says stop.
// On one job, each work runs on the calling thread just before its take, writing as it goes;
// on more, the works run on that many threads, never more than `ahead` past the take (each
// result may hold files open), each with its output kept for take to replay (or drop).
template <class TResult>
void RunInOrder(
    std::size_t count, int jobs, const std::function<TResult(std::size_t)>& work,
    const std::function<TNext(std::size_t, TResult&, const TOutputCapture::TRecord&)>& take,
    std::size_t ahead = 256) {
    // From `first` on, each work on the calling thread just before its take.
    const auto oneByOne = [&](std::size_t first) {
        for (std::size_t i = first; i < count; ++i) {
            TResult result = work(i);
            if (take(i, result, {}) == TNext::Stop) {
                return;
            }
        }
    };
    if (jobs <= 1 || count <= 1) {
        oneByOne(0);
        return;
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
    std::size_t next = 0;
    std::size_t taken = 0;
    std::size_t awaited = 0;  // the slot the calling thread waits for
    bool takerAsleep = false;
    std::size_t workersAsleep = 0;
    bool quit = false;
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
                    return;
                }
                first = next;
                last = std::min({count, next + chunk, taken + ahead});
                next = last;
            }
            done.clear();
            for (std::size_t i = first; i < last; ++i) {
                TSlot slot;
                TOutputCapture capture;
                try {
                    slot.Result.emplace(work(i));
                } catch (...) {
                    slot.Failure = std::current_exception();
                }
                slot.Record = capture.Take();
                slot.Done = true;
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
    const auto stop = [&] {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        roomFree.notify_all();
        for (std::thread& thread : threads) {
            thread.join();
        }
        threads.clear();
    };
    // The threads start with every signal held back, before a signal can reach them.
    const sigset_t before = HoldSignalsOnThisThread();
    try {
        for (int j = 0; j < jobs && static_cast<std::size_t>(j) < count; ++j) {
            threads.emplace_back(worker);
        }
    } catch (...) {
        LetSignalsThrough(before);
        stop();
        throw;
    }
    LetSignalsThrough(before);
    try {
        for (std::size_t i = 0; i < count; ++i) {
            TSlot slot;
            bool freed = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                awaited = i;
                takerAsleep = true;
                resultReady.wait(lock, [&] { return slots[i].Done; });
                takerAsleep = false;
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
                return;
            }
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
}

// A query of every file of the command, -j of them at once, each file's output replayed in the
// files' order: the worst of their statuses.
int WorstStatusOfEach(const TCommandLine& command, const std::function<int(std::size_t)>& query);

}  // namespace kalvento::cli
