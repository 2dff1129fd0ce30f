/*
 * Implements the owning descriptor's moves and close, and loops around read, write and poll that
 * ride over interrupted calls and partial transfers. A move hands the number over and leaves -1
 * behind, so only one owner ever closes it. ReadSome and WriteAll block inside the system call.
 * WriteAllWaiting instead pairs WaitUntilReady with writes of at most PIPE_BUF bytes, so a handler
 * can end the transfer between pieces.
 */
#include "core/file/FileDescriptor.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace kalvento {

TFileDescriptor::~TFileDescriptor() {
    Close();
}

TFileDescriptor::TFileDescriptor(TFileDescriptor&& other) noexcept
    : FDescriptor(std::exchange(other.FDescriptor, -1)) {}

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& other) noexcept {
    // Without this guard a self-move would close the descriptor and then take back the -1 that
    // Close left.
    if (this != &other) {
        Close();
        FDescriptor = std::exchange(other.FDescriptor, -1);
    }
    return *this;
}

int TFileDescriptor::Close() noexcept {
    if (FDescriptor < 0) {
        return 0;
    }
    // Linux releases the descriptor even when close fails, so it is never retried.
    const int result = ::close(std::exchange(FDescriptor, -1));
    // EINTR counts as success because the descriptor is already gone; any other failure returns
    // the errno that close set.
    return result == 0 || errno == EINTR ? 0 : errno;
}

bool CanPassToSystem(std::string_view name) noexcept {
    return name.find('\0') == std::string_view::npos;
}

long ReadSome(int descriptor, void* buffer, std::size_t size) noexcept {
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, size);
        // A count of 0 (end of file) or any error but EINTR returns at once.
        if (count >= 0 || errno != EINTR) {
            return count;
        }
    }
}

int WriteAll(int descriptor, const void* data, std::size_t size) noexcept {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t count = ::write(descriptor, next, size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A write that takes nothing from a nonzero request would loop forever, so it is reported
        // as EIO.
        if (count == 0) {
            return EIO;
        }
        next += count;
        size -= static_cast<std::size_t>(count);
    }
    return 0;
}

bool WaitUntilReady(int descriptor, short events, TWaitHandler* handler) {
    for (;;) {
        pollfd waited{descriptor, events, 0};
        // With a handler, poll waits at most one 5 ms slice and a timeout (0) falls through to
        // KeepWaiting; without one, -1 blocks until ready.
        const int ready = ::poll(&waited, 1, handler != nullptr ? WaitSliceMilliseconds : -1);
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            // Ready, or an end, an error or a bad descriptor, which the read or write then reports.
            return true;
        }
        if (handler != nullptr && !handler->KeepWaiting()) {
            return false;
        }
    }
}

int WriteAllWaiting(int descriptor, const void* data, std::size_t size, TWaitHandler* handler) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        if (!WaitUntilReady(descriptor, POLLOUT, handler)) {
            return WaitEnded;
        }
        // A pipe that reports room takes PIPE_BUF bytes without blocking.
        const ssize_t count = ::write(descriptor, next, std::min<std::size_t>(size, PIPE_BUF));
        if (count < 0) {
            // EAGAIN can follow a POLLOUT report when the room is gone again; like EINTR, it asks
            // the handler and then waits for room again.
            if (errno != EINTR && errno != EAGAIN) {
                return errno;
            }
            // A signal is when a stop comes: ask before waiting again.
            if (handler != nullptr && !handler->KeepWaiting()) {
                return WaitEnded;
            }
            continue;
        }
        if (count == 0) {
            return EIO;
        }
        next += count;
        size -= static_cast<std::size_t>(count);
    }
    return 0;
}

}  // namespace kalvento
