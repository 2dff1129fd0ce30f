#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/file/FileErrors.h"
#include "core/replace/FileReplacement.h"
#include "core/replace/LeftAlone.h"

namespace kalvento {

// New files that take their places together. A crash must leave every file old or new, never a
// mix, so a new file is on the disk before it takes its name; making each one durable on its own
// costs a wait for the disk per file, so a group is made durable at once (the file system synced
// once, which measured faster than a sync of each file in turn) and then put in place file by
// file. The catchable signals are held back from the last look at the stop flag until the last
// rename, so a stop either comes before any of the group's files is replaced or after all.
// The folders whose leftovers a run has cleared, shared by the groups of a run's threads: each
// folder is swept once, whichever thread meets it first.
class TFolderSweep {
public:
    void ClearLeftoversIn(int folder);

private:
    std::mutex FMutex;
    std::vector<std::pair<dev_t, ino_t>> FCleared;
};

class TReplacementGroup {
public:
    // How one file of the group ended.
    enum class TEnd { Committed, Stopped, Changed, Failed };
    struct TResult {
        std::size_t Tag = 0;  // what the caller gave with the file
        TEnd End = TEnd::Committed;
        std::optional<EInOutError> Failure = {};
        TLeftAlone Changed = TLeftAlone::ChangedDuringTheRun;  // why, where it is Changed
        // The file that has the name now, where it was Committed.
        std::optional<std::pair<dev_t, ino_t>> Placed = {};
    };

    // The group takes the replacement, its new file complete.
    void Add(std::unique_ptr<TFileReplacement> replacement, std::size_t tag);

    bool Empty() const noexcept { return FWaiting.empty(); }
    // Enough waits that a commit costs little against the files' own writing; fewer where the
    // process may hold few descriptors (each waiting file holds up to four), or once the system
    // ran short of descriptors or room.
    bool Full() const noexcept { return FWaiting.size() >= FMostFiles || FBytes >= MostBytes; }

    // The system ran short (EMFILE, ENOSPC, EDQUOT) while the group held files: later groups are
    // smaller. The caller commits the group, which gives back what it holds, and tries again.
    void Shrink() noexcept;

    // Removes what a killed run left in the folder (see ClearLeftovers), the first time the group
    // (or the sweep it shares) meets the folder.
    void ClearLeftoversIn(int folder);
    void ShareSweep(std::shared_ptr<TFolderSweep> sweep) noexcept { FSweep = std::move(sweep); }

    // Takes every file waiting in the other group, as if added here with the tag: a file made
    // on another thread joins the group that commits it.
    void TakeWaitingFrom(TReplacementGroup& other, std::size_t tag);

    // Makes the new files durable (unless `durable` is false: a file whose place a crash may lose
    // as it would lose a file written where it is named) and, unless stopRequested answers true
    // once that is done, puts each in its place. Every file's end, in the order they came; the
    // group is empty afterwards. A stop that came before is not kept waiting for the disk. From
    // the last look at the stop to the last rename, and while `told` tells and counts the ends,
    // no stop comes (the signals are held back) and none ends the program (a TStopHold is held).
    std::vector<TResult> Commit(const std::function<bool()>& stopRequested, bool durable = true,
                                const std::function<void(const std::vector<TResult>&)>& told = {});

    // Runs just before the files take their places, with signals held back: where tests change
    // the scene at the worst moment.
    std::function<void()> BeforeCommit;
    // Runs for each file between the last look at its name and the exchange.
    std::function<void()> BeforeEachExchange;

    static constexpr std::size_t MostFiles = 64;
    static constexpr std::int64_t MostBytes = 16 << 20;

private:
    struct TWaiting {
        std::unique_ptr<TFileReplacement> Replacement;
        std::size_t Tag;
    };
    // The sync of the new files: the file itself when it is alone, else each file system
    // once. The number of a failure, or 0.
    static int Sync(const std::vector<TWaiting>& waiting);
    static void SyncFolders(const std::vector<TWaiting>& waiting);

    std::vector<TWaiting> FWaiting;
    std::int64_t FBytes = 0;
    std::size_t FMostFiles = MostFilesFor(DescriptorLimit());
    std::shared_ptr<TFolderSweep> FSweep = std::make_shared<TFolderSweep>();

    static std::size_t DescriptorLimit() noexcept;
    static std::size_t MostFilesFor(std::size_t descriptors) noexcept;
};

}  // namespace kalvento
