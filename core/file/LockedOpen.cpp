#include "core/file/LockedOpen.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "core/file/FileErrors.h"
#include "core/file/FolderEntry.h"

namespace kalvento {

namespace {

void TakeLock(const TFileDescriptor& file, TFileLock lock) {
    struct flock request {};
    request.l_type = lock == TFileLock::Shared ? F_RDLCK : F_WRLCK;
    request.l_whence = SEEK_SET;  // start 0 and length 0: the whole file, however it grows
    if (::fcntl(file.Get(), F_OFD_SETLK, &request) == 0) {
        return;
    }
    if (errno == EAGAIN || errno == EACCES) {
        throw NumberedError(SharingViolationCode);
    }
    throw InOutErrorFromSystem(errno);
}

}  // namespace

TOpenedFile OpenLocked(std::string_view name, int openFlags, TFileLock lock) {
    if (!CanPassToSystem(name)) {
        throw NumberedError(PathNotFoundCode);
    }
    // Non-blocking only for the open itself, so that a FIFO without a partner cannot hang us.
    const int flags = openFlags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    TFileDescriptor file;
    if (name.size() >= PATH_MAX) {
        // Too long for the system in one piece: its folder is reached a piece at a time.
        const TFolderEntry entry = OpenFolderEntry(name);
        file = TFileDescriptor(::openat(entry.Folder.Get(), entry.Name.c_str(), flags, 0666));
    } else {
        file = TFileDescriptor(::open(std::string(name).c_str(), flags, 0666));
    }
    if (!file.IsOpen()) {
        throw InOutErrorFromOpen(errno, name);
    }
    return LockOpened(std::move(file), lock);
}

TOpenedFile LockOpened(TFileDescriptor file, TFileLock lock) {
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        throw InOutErrorFromSystem(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw InOutErrorFromSystem(EISDIR);
    }
    if (::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK) != 0) {
        throw InOutErrorFromSystem(errno);
    }
    // Only a plain file or a disk has bytes that a writer could destroy; a character device or a
    // pipe is shared by everyone (think of /dev/null), so it is never locked.
    const TFileIdentity identity = TFileIdentity::Of(info);
    if (identity.HoldsItsData()) {
        TakeLock(file, lock);
    }
    return {std::move(file), identity};
}

TOpenedFile OpenStandardStream(int descriptor) {
    TFileDescriptor file(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0) {
        throw InOutErrorFromSystem(errno);
    }
    return {std::move(file), TFileIdentity::Of(info)};
}

}  // namespace kalvento
