#pragma once

#include <string>
#include <string_view>

#include "core/file/WaitHandler.h"

namespace kalvento {

// Owns one open file descriptor and closes it when it goes, so no path leaves a file open.
class TFileDescriptor {
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int descriptor) noexcept : FDescriptor(descriptor) {}
    ~TFileDescriptor();

    TFileDescriptor(TFileDescriptor&& other) noexcept;
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept;
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    bool IsOpen() const noexcept { return FDescriptor >= 0; }
    int Get() const noexcept { return FDescriptor; }

    // Closes now; returns 0, or the system's error number when the close failed. The descriptor
    // is released either way, as the system releases it.
    int Close() noexcept;

private:
    int FDescriptor = -1;
};

// The system takes names as zero-terminated strings; a name with a zero byte inside would
// silently name another file, so such a name is refused.
bool CanPassToSystem(std::string_view name) noexcept;

// Reads up to size bytes, retrying when a signal interrupts; returns the count, or -1 with errno.
long ReadSome(int descriptor, void* buffer, std::size_t size) noexcept;

// Writes all size bytes, going on after partial writes; returns 0, or the error number.
int WriteAll(int descriptor, const void* data, std::size_t size) noexcept;

// How long one slice of waiting lasts before the handler is asked whether to go on.
inline constexpr int WaitSliceMilliseconds = 5;

// Waits until the descriptor can be read (POLLIN) or written (POLLOUT) without blocking, asking
// the handler after each slice and each signal. False when the handler ended the wait. Without a
// handler it waits as long as it takes. What the handler raises goes through.
bool WaitUntilReady(int descriptor, short events, TWaitHandler* handler);

// What WriteAllWaiting returns when the handler ended a wait: the rest was not written.
inline constexpr int WaitEnded = -1;

// WriteAll for a descriptor that may keep a writer waiting (a pipe, a terminal, a socket): waits
// for room before each piece, and never hands over more than fits without blocking.
int WriteAllWaiting(int descriptor, const void* data, std::size_t size, TWaitHandler* handler);

}  // namespace kalvento
