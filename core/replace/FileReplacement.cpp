#include "core/replace/FileReplacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "core/file/FileErrors.h"
#include "core/file/FileIdentity.h"
#include "core/replace/FileRights.h"

namespace kalvento {

namespace {

[[noreturn]] void Raise(int systemError) {
    throw InOutErrorFromSystem(systemError);
}

// A short hidden name for the new file beside the old one, whatever the old one's length, so that
// a name near the system's limit still has room for it.
std::string HiddenName(std::random_device& entropy) {
    static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".kalvento-";
    for (int i = 0; i < 8; ++i) {
        name += Digits[entropy() % 36];
    }
    return name;
}

// Gives the open file a name in the folder; false when the name is taken.
bool LinkAt(int file, int folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    Raise(errno);
}

mode_t NewFileMode() noexcept {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

TFileReplacement::TFileReplacement(std::string_view name, TTarget target,
                                   const TReplacementRules& rules)
    : FRole(target == TTarget::Input ? TFileRole::Input : TFileRole::Output) {
    bool dangling = false;
    try {
        FEntry = OpenFolderEntry(name, TLinkTrust::OwnAndSystem);
        dangling = FollowLinks(FEntry, TLinkTrust::OwnAndSystem);
    } catch (const EUntrustedLink&) {
        FRefusal = TLeftAlone::AnotherUsersLink;
        return;
    }
    if (target == TTarget::Input) {
        // Opened where the links led, never through a link that has appeared there since.
        FOldFile =
            TFileDescriptor(::openat(FEntry.Folder.Get(), FEntry.Name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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
            FOldFile = TFileDescriptor(
                ::openat(FEntry.Folder.Get(), FEntry.Name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        }
    }
    if (FReplaces) {
        RefuseByRules(rules);
    }
    if (!FRefusal) {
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
    } else if (!MayKeepOwner(FOriginal)) {
        FRefusal = TLeftAlone::OwnerCannotBeKept;
    }
}

void TFileReplacement::MakeNewFile() {
    // A file without a name first; a name of its own where the file system has no such files.
    FNewFile =
        TFileDescriptor(::openat(FEntry.Folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (FNewFile.IsOpen()) {
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        Raise(errno);
    }
    std::random_device entropy;
    for (int attempt = 0; !FNewFile.IsOpen(); ++attempt) {
        const std::string name = HiddenName(entropy);
        FNewFile =
            TFileDescriptor(::openat(FEntry.Folder.Get(), name.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (FNewFile.IsOpen()) {
            FNamedTemp = name;
        } else if (errno != EEXIST || attempt == 9) {
            Raise(errno);
        }
    }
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

std::optional<TLeftAlone> TFileReplacement::Keep(TFileDescriptor file) {
    FNewFile = std::move(file);
    if (!FReplaces) {
        if (!FNamedTemp.empty() && ::fchmod(FNewFile.Get(), NewFileMode()) != 0) {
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

bool TFileReplacement::StillHoldsTheOriginal() const {
    const std::optional<struct stat> now = FEntry.Look();
    return now && SameFileState(FOriginal, *now);
}

bool TFileReplacement::Commit() {
    const int folder = FEntry.Folder.Get();
    if (!FReplaces) {
        // A new name: linked as O_EXCL creates, so a file or a link that took the name meanwhile
        // is never written through.
        if (FNamedTemp.empty()) {
            FCommitted = LinkAt(FNewFile.Get(), folder, FEntry.Name);
            return FCommitted;
        }
        if (::linkat(folder, FNamedTemp.c_str(), folder, FEntry.Name.c_str(), 0) != 0) {
            if (errno == EEXIST) {
                return false;
            }
            Raise(errno);
        }
        ::unlinkat(folder, FNamedTemp.c_str(), 0);
        FCommitted = true;
        return true;
    }
    if (FNamedTemp.empty()) {
        std::random_device entropy;
        for (int attempt = 0; FNamedTemp.empty(); ++attempt) {
            const std::string name = HiddenName(entropy);
            if (LinkAt(FNewFile.Get(), folder, name)) {
                FNamedTemp = name;
            } else if (attempt == 9) {
                Raise(EEXIST);
            }
        }
    }
    if (!StillHoldsTheOriginal()) {
        return false;  // the destructor takes the new file's name away again
    }
    if (::renameat(folder, FNamedTemp.c_str(), folder, FEntry.Name.c_str()) != 0) {
        Raise(errno);
    }
    FCommitted = true;
    return true;
}

}  // namespace kalvento
