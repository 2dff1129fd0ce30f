#pragma once

#include <signal.h>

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

// Runs work(i) for every i from 0 to count - 1, and hands each result with what it wrote to
// take(i, result, record) on the calling thread, in the order of i, until take returns false.
// On one job, each work runs on the calling thread just before its take, writing as it goes;
// on more, the works run on that many threads, never more than a few ahead of the take, each
// with its output kept for take to replay (or drop).
template <class TResult>
void RunInOrder(
    std::size_t count, int jobs, const std::function<TResult(std::size_t)>& work,
    const std::function<bool(std::size_t, TResult&, const TOutputCapture::TRecord&)>& take) {
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            TResult result = work(i);
            if (!take(i, result, {})) {
                return;
            }
        }
        return;
    }
    struct TSlot {
        std::optional<TResult> Result;
        TOutputCapture::TRecord Record;
        std::exception_ptr Failure;
        bool Done = false;
    };
    std::vector<TSlot> slots(count);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
    std::size_t taken = 0;
    bool quit = false;
    const std::size_t ahead = 2 * static_cast<std::size_t>(jobs);
    const auto worker = [&] {
        HoldSignalsOnThisThread();
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return quit || next >= count || next < taken + ahead; });
                if (quit || next >= count) {
                    return;
                }
                i = next++;
            }
            TSlot slot;
            {
                TOutputCapture capture;
                try {
                    slot.Result.emplace(work(i));
                } catch (...) {
                    slot.Failure = std::current_exception();
                }
                slot.Record = capture.Take();
            }
            slot.Done = true;
            const std::lock_guard<std::mutex> lock(mutex);
            slots[i] = std::move(slot);
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    // The threads start with every signal held back, before a signal can reach them.
    const sigset_t before = HoldSignalsOnThisThread();
    const auto stop = [&] {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        changed.notify_all();
        for (std::thread& thread : threads) {
            thread.join();
        }
        threads.clear();
    };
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
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return slots[i].Done; });
                slot = std::move(slots[i]);
                taken = i + 1;
            }
            changed.notify_all();
            if (slot.Failure) {
                std::rethrow_exception(slot.Failure);
            }
            if (!take(i, *slot.Result, slot.Record)) {
                break;
            }
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
}

}  // namespace kalvento::cli
