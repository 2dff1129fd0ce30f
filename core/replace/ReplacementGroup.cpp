/*
 * Gathers completed replacements and commits them together. Add and TakeWaitingFrom fill the
 * waiting list and the byte count that Full reads. Commit empties the list, syncs the new files,
 * looks at the stop flag again under held signals and a TStopHold, commits each replacement in
 * order, then fsyncs each distinct folder. TFolderSweep, shared between groups, records swept
 * folders by device and inode under a mutex so that each is cleared once.
 */
#include "core/replace/ReplacementGroup.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/replace/HiddenNames.h"
#include "core/replace/StopHold.h"

namespace kalvento {

namespace {

// Holds back every signal that a user or another program sends, for as long as it lives; the
// faults a program raises itself stay as they are.
class TSignalsHeld {
public:
    TSignalsHeld() noexcept {
        sigset_t held;
        ::sigfillset(&held);
        // SIGABRT is among those left out, so an abort during the commit still acts at once.
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
            ::sigdelset(&held, fault);
        }
        ::pthread_sigmask(SIG_BLOCK, &held, &FBefore);
    }
    ~TSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &FBefore, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t FBefore;
};

}  // namespace

std::size_t TReplacementGroup::DescriptorLimit() noexcept {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 1024;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t TReplacementGroup::MostFilesFor(std::size_t descriptors) noexcept {
    // Up to four for each waiting file (its folder, the old file, the new one, the input whose
    // rights a new output took), and room for the standard streams, the file being converted and
    // the program's own.
    const std::size_t free = descriptors > 16 ? descriptors - 16 : 0;
    return std::clamp<std::size_t>(free / 4, 1, MostFiles);
}

void TReplacementGroup::Shrink() noexcept {
    // Halves the smaller of the current cap and the files actually waiting, never going below one:
    // with a cap of 64 and 10 files waiting, the next cap is 5.
    FMostFiles = std::max<std::size_t>(1, std::min(FMostFiles, FWaiting.size()) / 2);
}

void TFolderSweep::ClearLeftoversIn(int folder) {
    struct stat info {};
    if (::fstat(folder, &info) != 0) {
        return;
    }
    // Keyed by device and inode, so one folder reached through two descriptors or names is swept
    // once.
    const std::pair<dev_t, ino_t> key{info.st_dev, info.st_ino};
    {
        const std::lock_guard<std::mutex> held(FMutex);
        if (std::find(FCleared.begin(), FCleared.end(), key) != FCleared.end()) {
            return;
        }
        // Marked before the sweep and outside the lock, so other threads skip the folder at once
        // rather than wait for the listing.
        FCleared.push_back(key);
    }
    ClearLeftovers(folder);
}

void TReplacementGroup::ClearLeftoversIn(int folder) {
    FSweep->ClearLeftoversIn(folder);
}

void TReplacementGroup::TakeWaitingFrom(TReplacementGroup& other, std::size_t tag) {
    for (TWaiting& waiting : other.FWaiting) {
        FWaiting.push_back({std::move(waiting.Replacement), tag});
    }
    FBytes += other.FBytes;
    other.FWaiting.clear();
    other.FBytes = 0;
}

void TReplacementGroup::Add(std::unique_ptr<TFileReplacement> replacement, std::size_t tag) {
    struct stat written {};
    if (::fstat(replacement->NewFile(), &written) == 0) {
        // A file that cannot be examined adds nothing to the byte count but still waits.
        FBytes += written.st_size;
    }
    FWaiting.push_back({std::move(replacement), tag});
}

int TReplacementGroup::Sync(const std::vector<TWaiting>& waiting) {
    if (waiting.size() == 1) {
        return ::fsync(waiting.front().Replacement->NewFile()) == 0 ? 0 : errno;
    }
    std::vector<dev_t> synced;
    for (const TWaiting& file : waiting) {
        struct stat folder {};
        if (::fstat(file.Replacement->Folder(), &folder) != 0) {
            return errno;
        }
        // One syncfs per device, reached through the first new file found on it.
        if (std::find(synced.begin(), synced.end(), folder.st_dev) == synced.end()) {
            if (::syncfs(file.Replacement->NewFile()) != 0) {
                return errno;
            }
            synced.push_back(folder.st_dev);
        }
    }
    return 0;
}

void TReplacementGroup::SyncFolders(const std::vector<TWaiting>& waiting) {
    std::vector<std::pair<dev_t, ino_t>> synced;
    for (const TWaiting& file : waiting) {
        struct stat folder {};
        if (::fstat(file.Replacement->Folder(), &folder) != 0) {
            continue;
        }
        const std::pair<dev_t, ino_t> key{folder.st_dev, folder.st_ino};
        if (std::find(synced.begin(), synced.end(), key) == synced.end()) {
            (void)::fsync(file.Replacement->Folder());
            synced.push_back(key);
        }
    }
}

std::vector<TReplacementGroup::TResult> TReplacementGroup::Commit(
    const std::function<bool()>& stopRequested, bool durable,
    const std::function<void(const std::vector<TResult>&)>& told) {
    // Taking the list at the start leaves the group empty whichever path Commit returns by.
    const std::vector<TWaiting> waiting = std::exchange(FWaiting, {});
    FBytes = 0;
    std::vector<TResult> results;
    // Every file gets the same end, and a failure is re-addressed to each file's role.
    const auto endAll = [&](TEnd end, const std::optional<EInOutError>& failure) {
        const TStopHold step;
        for (const TWaiting& file : waiting) {
            results.push_back(
                {file.Tag, end,
                 failure ? std::optional(failure->About(file.Replacement->Role())) : std::nullopt});
        }
        if (told) {
            told(results);
        }
        return results;
    };
    // A stop already asked for returns before any wait on the disk.
    if (stopRequested()) {
        return endAll(TEnd::Stopped, std::nullopt);
    }
    if (const int error = durable ? Sync(waiting) : 0; error != 0) {
        return endAll(TEnd::Failed, InOutErrorFromSystem(error));
    }
    {
        const TSignalsHeld held;
        const TStopHold step;
        // The last look at the stop, with signals now held: no stop can land between it and the
        // final exchange.
        if (stopRequested()) {
            return endAll(TEnd::Stopped, std::nullopt);
        }
        if (BeforeCommit) {
            BeforeCommit();
        }
        for (const TWaiting& file : waiting) {
            TResult result{file.Tag};
            try {
                // A replacement that finds its name changed gives a reason instead of failing; a
                // thrown error marks only that file Failed, and the others still go on.
                if (const std::optional<TLeftAlone> reason =
                        file.Replacement->Commit(BeforeEachExchange)) {
                    result.End = TEnd::Changed;
                    result.Changed = *reason;
                } else {
                    result.End = TEnd::Committed;
                    result.Placed = file.Replacement->NewFileIdentity();
                }
            } catch (const EInOutError& failure) {
                result.End = TEnd::Failed;
                result.Failure = failure.About(file.Replacement->Role());
            }
            results.push_back(std::move(result));
        }
        if (told) {
            told(results);
        }
    }
    // The new names last too, once their folders are on the disk.
    if (durable) {
        SyncFolders(waiting);
    }
    return results;
}

}  // namespace kalvento
