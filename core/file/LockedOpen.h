#pragma once

#include <string_view>

#include "core/file/FileDescriptor.h"
#include "core/file/FileIdentity.h"

namespace kalvento {

// Readers share a file; a writer holds it alone. The lock sits on the open file itself, so it
// binds every name of the file: links, "./" forms, relative and absolute paths, other processes.
enum class TFileLock { Shared, Exclusive };

struct TOpenedFile {
    TFileDescriptor File;
    TFileIdentity Identity;
};

// Opens the named file with the given open flags and, for a plain file or a block device, takes
// the lock without waiting. Raises EInOutError: the mapped open error, number 5 for a folder,
// number 32 when the lock is held.
TOpenedFile OpenLocked(std::string_view name, int openFlags, TFileLock lock);

// The same for a file opened otherwise (non-blocking, so that a FIFO cannot hang the open).
TOpenedFile LockOpened(TFileDescriptor file, TFileLock lock);

// A standard stream (STDIN_FILENO, STDOUT_FILENO) as this process holds it, on a descriptor of
// its own: never locked, since the lock would outlive it in the stream's other holders. Raises
// EInOutError with the system's number.
TOpenedFile OpenStandardStream(int descriptor);

}  // namespace kalvento
