#include "core/FileReplacement.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>

#include "core/FileErrors.h"

namespace kalvento {

namespace {

[[noreturn]] void Raise(int systemError) {
    throw InOutErrorFromSystem(systemError);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The start of a name for the new file beside the old one: hidden, and telling where it comes
// from, as in ".memo.txt.kalvento-".
std::string HiddenNameBeside(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    return target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".kalvento-";
}

std::string RandomSuffix(std::random_device& entropy) {
    static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        suffix += Digits[entropy() % 36];
    }
    return suffix;
}

}  // namespace

TFileReplacement::TFileReplacement(std::string_view name) {
    if (!CanPassToSystem(name)) {
        throw EInOutError(PathNotFoundCode, InOutErrorMessage(PathNotFoundCode));
    }
    const std::string systemName(name);
    char resolved[PATH_MAX];
    if (::realpath(systemName.c_str(), resolved) == nullptr) {
        throw InOutErrorFromOpen(errno, name);
    }
    FTarget = resolved;
    FFolder = FolderOf(FTarget);
    if (::stat(FTarget.c_str(), &FOriginal) != 0) {
        Raise(errno);
    }
    if (!S_ISREG(FOriginal.st_mode)) {
        throw EInOutError(AccessDeniedCode, InOutErrorMessage(AccessDeniedCode));
    }
    // A file without a name first; a name of its own where the file system has no such files.
    FFile = TFileDescriptor(::open(FFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (FFile.IsOpen()) {
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        Raise(errno);
    }
    std::string pattern = HiddenNameBeside(FTarget) + "XXXXXX";
    FFile = TFileDescriptor(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!FFile.IsOpen()) {
        Raise(errno);
    }
    FNamedTemp = pattern;
}

TFileReplacement::~TFileReplacement() {
    if (!FCommitted && !FNamedTemp.empty()) {
        ::unlink(FNamedTemp.c_str());
    }
}

void TFileReplacement::Commit(int file) {
    // The owner and group where this user may give them; the permission bits always, after the
    // owner, whose change may clear the set-user-ID bit.
    if (::fchown(file, FOriginal.st_uid, FOriginal.st_gid) != 0 &&
        ::fchown(file, static_cast<uid_t>(-1), FOriginal.st_gid) != 0) {
        // Neither is allowed: the file stays this user's, as a new file of theirs would.
    }
    if (::fchmod(file, FOriginal.st_mode & 07777) != 0 || ::fsync(file) != 0) {
        Raise(errno);
    }
    if (FNamedTemp.empty()) {
        // Give the nameless file a name beside the old one, then move it into its place.
        const std::string self = "/proc/self/fd/" + std::to_string(file);
        std::random_device entropy;
        for (int attempt = 0;; ++attempt) {
            const std::string name = HiddenNameBeside(FTarget) + RandomSuffix(entropy);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                FNamedTemp = name;
                break;
            }
            if (errno != EEXIST || attempt == 9) {
                Raise(errno);
            }
        }
    }
    if (::rename(FNamedTemp.c_str(), FTarget.c_str()) != 0) {
        Raise(errno);  // the destructor removes the new file
    }
    FCommitted = true;
    // The new name lasts too, once the folder is on the disk; the data is in place already.
    if (const TFileDescriptor folder(::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        folder.IsOpen()) {
        (void)::fsync(folder.Get());
    }
}

}  // namespace kalvento
