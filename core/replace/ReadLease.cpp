#include "core/replace/ReadLease.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <mutex>

namespace kalvento {

namespace {

// Lets the lease go as soon as the system asks for it, so that the writer never waits.
void LetGo(int, siginfo_t* info, void*) {
    const int saved = errno;
    if (info != nullptr && info->si_fd >= 0) {
        ::fcntl(info->si_fd, F_SETLEASE, F_UNLCK);
    }
    errno = saved;
}

int LeaseSignal() noexcept {
    static int signal = 0;
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = LetGo;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigemptyset(&action.sa_mask);
        // A real-time signal carries the descriptor whose lease is asked for.
        if (::sigaction(SIGRTMIN + 1, &action, nullptr) == 0) {
            signal = SIGRTMIN + 1;
        }
    });
    return signal;
}

}  // namespace

TLeaseState TakeReadLease(int file) noexcept {
    const int signal = LeaseSignal();
    if (signal == 0 || ::fcntl(file, F_SETSIG, signal) != 0) {
        return TLeaseState::Unavailable;
    }
    if (::fcntl(file, F_SETLEASE, F_RDLCK) == 0) {
        return TLeaseState::Held;
    }
    return errno == EAGAIN ? TLeaseState::OpenForWriting : TLeaseState::Unavailable;
}

bool LeaseBroken(int file) noexcept {
    // While a break is pending the system already answers with what the lease is to become.
    return ::fcntl(file, F_GETLEASE) != F_RDLCK;
}

}  // namespace kalvento
