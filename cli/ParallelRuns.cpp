/*
 * Picks how many files a run takes on at once and runs a query over every file through RunInOrder,
 * replaying each file's captured output in file order and keeping the worst status.
 */
#include "cli/ParallelRuns.h"

#include <sched.h>

#include "cli/Actions.h"

namespace kalvento::cli {

int JobsOf(const TCommandLine& command) {
    if (command.Jobs > 0) {
        return command.Jobs;
    }
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // The affinity mask counts only the cores this process may run on; hardware_concurrency is the
    // fallback, and at least one job is always given.
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return std::max(1, CPU_COUNT(&cores));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int WorstStatusOfEach(const TCommandLine& command, const std::function<int(std::size_t)>& query) {
    int status = Done;
    RunInOrder<int>(command.Files.size(), JobsOf(command), query,
                    [&](std::size_t, int& fileStatus, const TOutputCapture::TRecord& record) {
                        record.Replay();
                        status = WorseStatus(status, fileStatus);
                        return TNext::Go;
                    });
    return status;
}

}  // namespace kalvento::cli
