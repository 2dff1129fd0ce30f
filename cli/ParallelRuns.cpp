#include "cli/ParallelRuns.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

namespace kalvento::cli {

int JobsOf(const TCommandLine& command) {
    if (command.Jobs > 0) {
        return command.Jobs;
    }
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return std::max(1, CPU_COUNT(&cores));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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
