#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <utility>

#include "core/FileDescriptor.h"

namespace kalvento {

// A new file that takes the place of a plain file only once it is complete. It is made in the
// folder of the file it replaces (symbolic links followed to the file itself); until Commit the
// file is untouched, and a replacement that is dropped, whatever the reason, leaves nothing
// behind. Where the file system allows, the new file has no name until Commit, so that not even
// a killed process leaves one.
class TFileReplacement {
public:
    // Raises EInOutError: the file cannot be found, is no plain file (5), or its folder takes
    // no new file.
    explicit TFileReplacement(std::string_view name);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // The new file, open for writing: its writer owns it from now on.
    TFileDescriptor TakeFile() noexcept { return std::move(FFile); }

    // Gives the new file, open as the descriptor, the old one's permission bits (and its owner and
    // group, where this user may), makes it durable and puts it in the old one's place. Raises
    // EInOutError, and leaves the old file untouched, when any of that fails.
    void Commit(int file);

private:
    std::string FTarget;     // the file that is replaced
    std::string FFolder;     // where it lies
    std::string FNamedTemp;  // the new file's name, while it has one
    struct stat FOriginal {};
    TFileDescriptor FFile;
    bool FCommitted = false;
};

}  // namespace kalvento
