/*
 * Derives a file's identity from stat data and compares identities or two stat snapshots. Of sorts
 * the mode into a kind and keeps where the data lives. SharesDataWith compares kind, device and
 * inode. SameFileState compares location, size and both timestamps to the nanosecond.
 */
#include "core/file/FileIdentity.h"

#include <sys/stat.h>

namespace kalvento {

TFileIdentity TFileIdentity::Of(const struct stat& info) noexcept {
    TFileIdentity identity;
    if (S_ISREG(info.st_mode)) {
        identity.FKind = TKind::Plain;
    } else if (S_ISBLK(info.st_mode)) {
        identity.FKind = TKind::BlockDevice;
    } else if (S_ISFIFO(info.st_mode)) {
        identity.FKind = TKind::Fifo;
    } else {
        identity.FKind = TKind::Other;
    }
    // A block device keeps inode 0, so two device nodes of one disk compare equal through st_rdev
    // alone.
    if (identity.FKind == TKind::BlockDevice) {
        identity.FDevice = info.st_rdev;  // every node of the device names the same disk
    } else {
        identity.FDevice = info.st_dev;
        identity.FInode = info.st_ino;
    }
    return identity;
}

bool TFileIdentity::SharesDataWith(const TFileIdentity& other) const noexcept {
    // None and Other never share data, not even with themselves.
    if (FKind != other.FKind || FKind == TKind::None || FKind == TKind::Other) {
        return false;
    }
    return FDevice == other.FDevice && FInode == other.FInode;
}

bool SameFileState(const struct stat& before, const struct stat& now) noexcept {
    return before.st_dev == now.st_dev && before.st_ino == now.st_ino &&
           before.st_size == now.st_size && before.st_mtim.tv_sec == now.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == now.st_mtim.tv_nsec &&
           before.st_ctim.tv_sec == now.st_ctim.tv_sec &&
           before.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
}

}  // namespace kalvento
