#include "core/file/FolderEntry.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/file/FileErrors.h"

namespace kalvento {

namespace {

[[noreturn]] void RaiseFolderError(int systemError) {
    if (systemError == ENOENT || systemError == ENOTDIR) {
        throw NumberedError(PathNotFoundCode, systemError);
    }
    throw InOutErrorFromSystem(systemError);
}

// Opens a folder relative to another, with the flags given (O_NOFOLLOW or none). A folder that
// may be searched but not read still serves for every *at call, only not for fsync or a listing.
// Not open where the system refused, errno telling why.
TFileDescriptor TryOpenFolderAt(int base, const char* path, int flags) {
    TFileDescriptor folder(::openat(base, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags));
    if (!folder.IsOpen() && errno == EACCES) {
        folder = TFileDescriptor(::openat(base, path, O_PATH | O_DIRECTORY | O_CLOEXEC | flags));
    }
    return folder;
}

TFileDescriptor OpenFolderAt(int base, const std::string& path) {
    TFileDescriptor folder = TryOpenFolderAt(base, path.c_str(), 0);
    if (!folder.IsOpen()) {
        RaiseFolderError(errno);
    }
    return folder;
}

// Opens a folder of any length: pieces of at most PATH_MAX bytes, each ending at a '/'.
TFileDescriptor OpenFolder(int base, std::string_view path) {
    TFileDescriptor held;
    while (path.size() >= PATH_MAX) {
        const std::size_t cut = path.substr(0, PATH_MAX - 1).rfind('/');
        if (cut == std::string_view::npos || cut == 0) {
            RaiseFolderError(ENAMETOOLONG);
        }
        held = OpenFolderAt(base, std::string(path.substr(0, cut)));
        base = held.Get();
        path.remove_prefix(cut + 1);
    }
    return OpenFolderAt(base, path.empty() ? std::string(".") : std::string(path));
}

// The folder part and the last part of a path; "" as folder part means the base itself.
struct TSplitPath {
    std::string_view Folder;
    std::string_view Name;
};

TSplitPath Split(std::string_view path) {
    if (!path.empty() && path.back() == '/') {
        return {path, "."};  // "a/" names the folder a itself
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {"", path};
    }
    return {slash == 0 ? std::string_view("/") : path.substr(0, slash), path.substr(slash + 1)};
}

constexpr int MostLinks = 40;  // as the system follows them

std::string ReadLinkAt(int folder, const std::string& name, std::size_t sizeHint);
bool OnProcFileSystem(int folder) noexcept;

void TrustOrRaise(const struct stat& link, TLinkTrust links) {
    if (links == TLinkTrust::OwnAndSystem && link.st_uid != ::geteuid() && link.st_uid != 0) {
        throw EUntrustedLink();
    }
}

// Opens a folder one part of its path at a time, each without following a link, so that a link
// is followed only by hand, after a look at its owner. Its target is found from the folder the
// link lies in, an absolute one from the root.
TFileDescriptor WalkFolder(int base, std::string_view path, TLinkTrust links, int& linksLeft) {
    TFileDescriptor current = OpenFolderAt(base, path.starts_with('/') ? "/" : ".");
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string part(path.substr(0, slash));
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        TFileDescriptor next = TryOpenFolderAt(current.Get(), part.c_str(), O_NOFOLLOW);
        if (!next.IsOpen()) {
            const int error = errno;
            struct stat info {};
            if (::fstatat(current.Get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISLNK(info.st_mode)) {
                RaiseFolderError(error);
            }
            TrustOrRaise(info, links);
            if (--linksLeft < 0) {
                throw InOutErrorFromSystem(ELOOP);
            }
            next =
                WalkFolder(current.Get(),
                           ReadLinkAt(current.Get(), part, static_cast<std::size_t>(info.st_size)),
                           links, linksLeft);
        }
        current = std::move(next);
    }
    return current;
}

TFolderEntry EntryAt(int base, std::string_view path, TLinkTrust links) {
    if (path.empty() || !CanPassToSystem(path)) {
        throw NumberedError(PathNotFoundCode);
    }
    const TSplitPath split = Split(path);
    // An absolute folder part starts from the root whatever the base.
    if (split.Folder.empty()) {
        return {OpenFolderAt(base, "."), std::string(split.Name)};
    }
    if (links == TLinkTrust::OwnAndSystem) {
        int linksLeft = MostLinks;
        return {WalkFolder(base, split.Folder, links, linksLeft), std::string(split.Name)};
    }
    return {OpenFolder(base, split.Folder), std::string(split.Name)};
}

bool OnProcFileSystem(int folder) noexcept {
    struct statfs system {};
    return ::fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

std::string ReadLinkAt(int folder, const std::string& name, std::size_t sizeHint) {
    std::vector<char> target(sizeHint + 2);
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
        if (length < 0) {
            throw InOutErrorFromSystem(errno);
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            return std::string(target.data(), static_cast<std::size_t>(length));
        }
        target.resize(target.size() * 2);  // the link grew since it was looked at
    }
}

}  // namespace

std::optional<struct stat> TFolderEntry::Look() const {
    struct stat info {};
    if (::fstatat(Folder.Get(), Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return info;
    }
    if (errno == ENOENT) {
        return std::nullopt;
    }
    throw InOutErrorFromSystem(errno);
}

TFileDescriptor TFolderEntry::Open(int flags, mode_t mode) const {
    return TFileDescriptor(::openat(Folder.Get(), Name.c_str(),
                                    flags | O_CLOEXEC | O_NOCTTY | (SystemLink ? 0 : O_NOFOLLOW),
                                    mode));
}

TFolderEntry OpenFolderEntry(std::string_view path, TLinkTrust links) {
    return EntryAt(AT_FDCWD, path, links);
}

bool FollowLinks(TFolderEntry& entry, TLinkTrust links) {
    for (int followed = 0;; ++followed) {
        const std::optional<struct stat> info = entry.Look();
        if (!info) {
            return followed > 0;
        }
        if (!S_ISLNK(info->st_mode)) {
            return false;
        }
        if (OnProcFileSystem(entry.Folder.Get())) {
            entry.SystemLink = true;  // "pipe:[1234]" is no path to follow by hand
            return false;
        }
        TrustOrRaise(*info, links);
        if (followed == MostLinks) {
            throw InOutErrorFromSystem(ELOOP);
        }
        const std::string target =
            ReadLinkAt(entry.Folder.Get(), entry.Name, static_cast<std::size_t>(info->st_size));
        entry = EntryAt(entry.Folder.Get(), target, links);
    }
}

TResolvedName ResolveName(std::string_view path, TLinkTrust links) {
    TResolvedName resolved{OpenFolderEntry(path, links)};
    resolved.Dangling = FollowLinks(resolved.Entry, links);
    return resolved;
}

TEntryKey KeyOf(const TFolderEntry& entry) {
    struct stat folder {};
    if (::fstat(entry.Folder.Get(), &folder) != 0) {
        throw InOutErrorFromSystem(errno);
    }
    return {folder.st_dev, folder.st_ino, entry.Name};
}

}  // namespace kalvento
