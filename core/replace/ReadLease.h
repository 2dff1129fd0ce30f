#pragma once

namespace kalvento {

// A read lease on an open file: the system refuses it while any program has the file open for
// writing or mapped writable, and tells the holder the moment another program opens the file
// to write or truncates it. The writer is kept waiting until the holder lets go, so the lease
// is let go at once, from the signal that tells of it: the writer goes on, and the holder sees
// the lease gone and knows that the file is being written.
enum class TLeaseState {
    Held,
    OpenForWriting,  // another program has the file open for writing: refused
    Unavailable,     // the file system (NFS, many FUSE ones) or this user's rights allow none
};

TLeaseState TakeReadLease(int file) noexcept;

// Whether a lease taken on the file is gone: someone opened the file to write since.
bool LeaseBroken(int file) noexcept;

}  // namespace kalvento
