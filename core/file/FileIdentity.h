#pragma once

#include <sys/types.h>

struct stat;

namespace kalvento {

// What an open file is, whatever name it was opened under: its kind and where its data lives.
class TFileIdentity {
public:
    enum class TKind { None, Plain, BlockDevice, Fifo, Other };

    TFileIdentity() = default;
    static TFileIdentity Of(const struct stat& info) noexcept;

    TKind Kind() const noexcept { return FKind; }

    // A plain file or a block device: its bytes stay where they are, its size is known, and
    // reading or writing it never waits for another program.
    bool HoldsItsData() const noexcept {
        return FKind == TKind::Plain || FKind == TKind::BlockDevice;
    }

    // True when writing the one destroys what the other reads: the same plain file or FIFO under
    // any name, or the same block device under any node. Character devices and sockets are
    // everyone's and never count (a run may read /dev/zero and write /dev/null).
    bool SharesDataWith(const TFileIdentity& other) const noexcept;

private:
    TKind FKind = TKind::None;
    dev_t FDevice = 0;  // the file system, or for a block device the device itself
    ino_t FInode = 0;
};

// Whether a plain file is still the one it was, with the same bytes: the same file, of the same
// size, modified and changed at the same moments.
bool SameFileState(const struct stat& before, const struct stat& now) noexcept;

}  // namespace kalvento
