#include "core/file/FileQueries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "core/file/FileDescriptor.h"
#include "core/file/FileErrors.h"
#include "core/file/FolderEntry.h"

namespace kalvento {

bool IsExistingFile(std::string_view name) noexcept {
    if (name.empty() || !CanPassToSystem(name)) {
        return false;
    }
    try {
        struct stat info {};
        if (name.size() >= PATH_MAX) {
            // Too long for the system in one piece: its folder is reached a piece at a time.
            const TFolderEntry entry = OpenFolderEntry(name);
            return ::fstatat(entry.Folder.Get(), entry.Name.c_str(), &info, 0) == 0 &&
                   !S_ISDIR(info.st_mode);
        }
        const std::string systemName(name);
        return ::stat(systemName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    } catch (...) {  // a folder of the name that cannot be reached, or an allocation
        return false;
    }
}

bool IsExistingFolder(std::string_view name) noexcept {
    if (name.empty() || !CanPassToSystem(name)) {
        return false;
    }
    try {
        struct stat info {};
        return ::stat(std::string(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    } catch (...) {  // an allocation
        return false;
    }
}

std::int64_t QueryFileSize(std::string_view name) {
    const std::string systemName(name);
    constexpr int Flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    TFileDescriptor file;
    try {
        if (CanPassToSystem(name) && name.size() >= PATH_MAX) {
            const TFolderEntry entry = OpenFolderEntry(name);
            file = TFileDescriptor(::openat(entry.Folder.Get(), entry.Name.c_str(), Flags));
        } else if (CanPassToSystem(name)) {
            file = TFileDescriptor(::open(systemName.c_str(), Flags));
        }
    } catch (const EInOutError&) {
        // A folder of the name cannot be reached: the file cannot be opened.
    }
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0) {
        throw EFOpenError(systemName);
    }
    if (S_ISBLK(info.st_mode)) {
        // A disk's size is where its end is; the node itself has none.
        const off_t end = ::lseek(file.Get(), 0, SEEK_END);
        return end < 0 ? 0 : static_cast<std::int64_t>(end);
    }
    return static_cast<std::int64_t>(info.st_size);
}

}  // namespace kalvento
