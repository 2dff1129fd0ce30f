#pragma once

#include <string>
#include <string_view>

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

}  // namespace kalvento
