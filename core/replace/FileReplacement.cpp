#include "core/replace/FileReplacement.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "core/file/FileErrors.h"
#include "core/file/FileIdentity.h"
#include "core/replace/FileRights.h"
#include "core/replace/HiddenNames.h"
#include "core/replace/ReadLease.h"

namespace kalvento {

namespace {

[[noreturn]] void Raise(int systemError) {
    throw InOutErrorFromSystem(systemError);
}

// A folder whose names can be added but never taken away (chattr +a, +i) would keep every new
// file's temporary name: refused before anything is made there.
void RefuseAppendOnly(int folder) {
    int flags = 0;
    if (::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 &&
        (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0) {
        Raise(EPERM);
    }
}

bool SameFile(const struct stat& one, const struct stat& other) noexcept {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The same size and time of the last write: an exchange of names changes neither.
bool SameWrite(const struct stat& one, const struct stat& other) noexcept {
    return one.st_size == other.st_size && one.st_mtim.tv_sec == other.st_mtim.tv_sec &&
           one.st_mtim.tv_nsec == other.st_mtim.tv_nsec;
}

bool SameRights(const struct stat& one, const struct stat& other) noexcept {
    return one.st_uid == other.st_uid && one.st_gid == other.st_gid &&
           (one.st_mode & 07777) == (other.st_mode & 07777);
}

bool SameChangeTime(const struct stat& one, const struct stat& other) noexcept {
    return one.st_ctim.tv_sec == other.st_ctim.tv_sec &&
           one.st_ctim.tv_nsec == other.st_ctim.tv_nsec;
}

// Where the file system cannot exchange two names (FUSE, NFS), the new file is renamed over.
bool Exchange(int folder, const std::string& one, const std::string& other) {
    if (::renameat2(folder, one.c_str(), folder, other.c_str(), RENAME_EXCHANGE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        Raise(errno);
    }
    return false;
}

}  // namespace

TFileReplacement::TFileReplacement(std::string_view name, TTarget target,
                                   const TReplacementRules& rules)
    : FRole(target == TTarget::Input ? TFileRole::Input : TFileRole::Output) {
    bool dangling = false;
    try {
        TResolvedName resolved = ResolveName(name, TLinkTrust::OwnAndSystem);
        FEntry = std::move(resolved.Entry);
        dangling = resolved.Dangling;
    } catch (const EUntrustedLink&) {
        FRefusal = TLeftAlone::AnotherUsersLink;
        return;
    }
    if (target == TTarget::Input) {
        // Opened where the links led, never through a link that has appeared there since.
        FOldFile = FEntry.Open(O_RDONLY | O_NONBLOCK);
        if (!FOldFile.IsOpen()) {
            Raise(errno);
        }
        if (::fstat(FOldFile.Get(), &FOriginal) != 0) {
            Raise(errno);
        }
        FReplaces = true;
    } else {
        if (dangling) {
            FRefusal = TLeftAlone::DanglingLink;  // as cp refuses to write through one
            return;
        }
        const std::optional<struct stat> found = FEntry.Look();
        if (found && S_ISDIR(found->st_mode)) {
            throw InOutErrorFromSystem(EISDIR);
        }
        FReplaces = found.has_value();
        if (FReplaces) {
            FOriginal = *found;
            // Its attributes pass to the new file; a file that cannot be read keeps none.
            FOldFile = FEntry.Open(O_RDONLY | O_NONBLOCK);
        }
    }
    if (FReplaces) {
        RefuseByRules(rules);
    }
    if (!FRefusal && FReplaces && FOldFile.IsOpen()) {
        switch (TakeReadLease(FOldFile.Get())) {
            case TLeaseState::Held:
                FLeased = true;
                break;
            case TLeaseState::OpenForWriting:
                FRefusal = TLeftAlone::OpenForWriting;
                break;
            case TLeaseState::Unavailable:
                break;  // the times and the identity tell what they can
        }
    }
    if (!FRefusal) {
        RefuseAppendOnly(FEntry.Folder.Get());
        MakeNewFile();
    }
}

void TFileReplacement::RefuseByRules(const TReplacementRules& rules) {
    if (!S_ISREG(FOriginal.st_mode)) {
        FRefusal = TLeftAlone::NotAPlainFile;
    } else if (FOriginal.st_nlink > 1 && !rules.HardLinks) {
        FRefusal = TLeftAlone::HardLinks;
    } else if (!rules.WriteProtected &&
               !MayWrite(FEntry.Folder.Get(), FEntry.Name.c_str(), FOriginal)) {
        FRefusal = TLeftAlone::WriteProtected;
    } else if (FRole == TFileRole::Output && rules.DerivedName && FOriginal.st_uid != ::geteuid()) {
        if (MayReplace(FEntry.Folder.Get(), FOriginal)) {
            FAsNew = true;
        } else {
            FRefusal = TLeftAlone::AnotherUsersOutput;
        }
    } else if (!MayKeepOwner(FOriginal)) {
        FRefusal = TLeftAlone::OwnerCannotBeKept;
    }
}

void TFileReplacement::MakeNewFile() {
    // A file without a name first, which nobody else can open; a name of its own where the file
    // system has no such files, or where nothing could give it a name later.
    if (CanLinkUnnamed()) {
        FNewFile = TFileDescriptor(
            ::openat(FEntry.Folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (FNewFile.IsOpen()) {
            return;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            Raise(errno);
        }
    }
    int file = -1;
    FNamedTemp = NameHidden(FEntry.Folder.Get(), file, false);
    if (FNamedTemp.empty()) {
        Raise(errno);
    }
    FNewFile = TFileDescriptor(file);
}

TFileReplacement::~TFileReplacement() {
    if (!FCommitted && !FNamedTemp.empty()) {
        ::unlinkat(FEntry.Folder.Get(), FNamedTemp.c_str(), 0);
    }
}

TFileDescriptor TFileReplacement::OpenInput() const {
    TFileDescriptor input(::fcntl(FOldFile.Get(), F_DUPFD_CLOEXEC, 0));
    if (!input.IsOpen()) {
        Raise(errno);
    }
    return input;
}

std::optional<TLeftAlone> TFileReplacement::Keep(TFileDescriptor file, const struct stat* input,
                                                 int inputFile, bool preserve) {
    FNewFile = std::move(file);
    if (!FReplaces || FAsNew) {
        if (input != nullptr && inputFile >= 0) {
            FInput = TFileDescriptor(::fcntl(inputFile, F_DUPFD_CLOEXEC, 0));
            if (!FInput.IsOpen()) {
                Raise(errno);
            }
            FInputState = *input;
        }
        // -p gives the input's ACL before its bits, next: until then the file stays 0600.
        if (preserve && input != nullptr && S_ISREG(input->st_mode)) {
            return std::nullopt;
        }
        // Before the name appears: nobody can ever read the output who could not read the input.
        if (::fchmod(FNewFile.Get(), NewFileMode(input)) != 0) {
            Raise(errno);
        }
        return std::nullopt;
    }
    const TRightsCopy rights = CopyRights(FOldFile.Get(), FOriginal, FNewFile.Get());
    if (!rights.OwnerKept) {
        return TLeftAlone::OwnerCannotBeKept;
    }
    if (rights.Error != 0) {
        return TLeftAlone::RightsCannotBeKept;
    }
    return std::nullopt;
}

bool TFileReplacement::WrittenMeanwhile() const noexcept {
    return FLeased && LeaseBroken(FOldFile.Get());
}

// The name still holds the file it held at the start, unwritten: by the lease where there is
// one (a write of the same size within the same tick of a coarse clock, or through a mapping,
// changes no time), else by its times and size.
bool TFileReplacement::IsTheOriginal(const std::optional<struct stat>& found) const {
    if (!found || WrittenMeanwhile()) {
        return false;
    }
    return FLeased ? SameFile(FOriginal, *found) : SameFileState(FOriginal, *found);
}

std::optional<TLeftAlone> TFileReplacement::RightsNoLongerHold(const struct stat& found) const {
    if (FInput.IsOpen()) {
        struct stat now {};
        if (::fstat(FInput.Get(), &now) != 0 || !SameRights(now, FInputState)) {
            return TLeftAlone::RightsChangedDuringTheRun;  // the input's bits are narrower now
        }
    }
    if (!FReplaces || FAsNew) {
        return std::nullopt;
    }
    if (!SameRights(found, FOriginal)) {
        return TLeftAlone::RightsChangedDuringTheRun;
    }
    // Its ACL, its attributes or its names changed, which the new file was given as they were.
    if (!SameChangeTime(found, FOriginal)) {
        return TLeftAlone::ChangedDuringTheRun;
    }
    return std::nullopt;
}

std::optional<std::pair<dev_t, ino_t>> TFileReplacement::NewFileIdentity() const noexcept {
    struct stat info {};
    if (::fstat(FNewFile.Get(), &info) != 0) {
        return std::nullopt;
    }
    return std::pair(info.st_dev, info.st_ino);
}

bool TFileReplacement::CommitNewName() {
    const int folder = FEntry.Folder.Get();
    // A new name: taken as O_EXCL creates, so a file or a link that took the name meanwhile is
    // never written through.
    if (FNamedTemp.empty()) {
        if (LinkUnnamed(FNewFile.Get(), folder, FEntry.Name)) {
            FCommitted = true;
        } else if (errno != EEXIST) {
            Raise(errno);
        }
        return FCommitted;
    }
    if (::renameat2(folder, FNamedTemp.c_str(), folder, FEntry.Name.c_str(), RENAME_NOREPLACE) ==
        0) {
        FCommitted = true;
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        Raise(errno);
    }
    // No such rename here: a second name, then the temporary one goes.
    if (::linkat(folder, FNamedTemp.c_str(), folder, FEntry.Name.c_str(), 0) == 0) {
        ::unlinkat(folder, FNamedTemp.c_str(), 0);
        FCommitted = true;
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP) {
        Raise(errno);
    }
    // Neither (exFAT and FAT through FUSE): a look just before a plain rename, the best such a
    // file system allows; its window is that of one system call.
    if (FEntry.Look()) {
        return false;
    }
    if (::renameat(folder, FNamedTemp.c_str(), folder, FEntry.Name.c_str()) != 0) {
        Raise(errno);
    }
    FCommitted = true;
    return true;
}

std::optional<TLeftAlone> TFileReplacement::Commit(const std::function<void()>& beforeTheExchange) {
    if (!FReplaces) {
        if (const std::optional<TLeftAlone> reason = RightsNoLongerHold({})) {
            return reason;
        }
        return CommitNewName() ? std::nullopt : std::optional(TLeftAlone::ChangedDuringTheRun);
    }
    const int folder = FEntry.Folder.Get();
    if (FNamedTemp.empty()) {
        int file = FNewFile.Get();
        FNamedTemp = NameHidden(folder, file, true);
        if (FNamedTemp.empty()) {
            Raise(errno);
        }
    }
    // The destructor takes the new file's name away again where it does not go in.
    const std::optional<struct stat> found = FEntry.Look();
    if (found && SameFile(FOriginal, *found)) {
        if (const std::optional<TLeftAlone> reason = RightsNoLongerHold(*found)) {
            return reason;
        }
    }
    if (!IsTheOriginal(found)) {
        return TLeftAlone::ChangedDuringTheRun;
    }
    if (beforeTheExchange) {
        beforeTheExchange();
    }
    if (!Exchange(folder, FNamedTemp, FEntry.Name)) {
        if (::renameat(folder, FNamedTemp.c_str(), folder, FEntry.Name.c_str()) != 0) {
            Raise(errno);
        }
        FCommitted = true;
        return std::nullopt;
    }
    // What came out must be the file that was read: an editor's save that landed in the last
    // moment goes back where it was, and the conversion is left. Without a lease, its size and
    // time of the last write tell an edit (the exchange itself changed its other times).
    struct stat out {};
    const bool original = ::fstatat(folder, FNamedTemp.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 &&
                          SameFile(FOriginal, out) && !WrittenMeanwhile() &&
                          (FLeased || SameWrite(FOriginal, out));
    if (!original) {
        if (::renameat2(folder, FNamedTemp.c_str(), folder, FEntry.Name.c_str(), RENAME_EXCHANGE) !=
            0) {
            FCommitted = true;  // the hidden name now holds another's file: it must stay
            Raise(errno);
        }
        return TLeftAlone::ChangedDuringTheRun;
    }
    FCommitted = true;
    ::unlinkat(folder, FNamedTemp.c_str(), 0);  // the old file's last name
    return std::nullopt;
}

}  // namespace kalvento
