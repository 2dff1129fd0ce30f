#include "core/replace/FileRights.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kalvento {

namespace {

constexpr char AccessAcl[] = "system.posix_acl_access";

// The names of a file's extended attributes, each ending in a zero byte, as the system lists
// them; empty where the file system has none.
int ListAttributes(int file, std::vector<char>& names) {
    // A first call sizes the list and a second reads it. An attribute added between them gives
    // ERANGE, and the loop sizes the list again. A file system without attributes (ENOTSUP) counts
    // as an empty list, not an error.
    for (;;) {
        const ssize_t size = ::flistxattr(file, nullptr, 0);
        if (size < 0) {
            names.clear();
            return errno == ENOTSUP ? 0 : errno;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t listed = ::flistxattr(file, names.data(), names.size());
        if (listed >= 0) {
            names.resize(static_cast<std::size_t>(listed));
            return 0;
        }
        if (errno != ERANGE) {  // ERANGE: an attribute came meanwhile
            return errno;
        }
    }
}

bool Lists(const std::vector<char>& names, std::string_view name) noexcept {
    // Walks the zero-terminated names in turn, each name's length plus its terminator giving the
    // next start: in "user.a\0user.bb\0" the names start at 0 and 7.
    for (std::size_t at = 0; at < names.size();) {
        const std::string_view listed(names.data() + at);
        if (listed == name) {
            return true;
        }
        at += listed.size() + 1;
    }
    return false;
}

int CopyAttribute(int from, int to, const char* name) {
    std::vector<char> value;
    for (;;) {
        // Sizes and reads the value the same way, retrying on ERANGE; an attribute gone meanwhile
        // counts as nothing to copy.
        const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0) {
            return errno == ENODATA ? 0 : errno;  // ENODATA: it went meanwhile
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t read = ::fgetxattr(from, name, value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            break;
        }
        if (errno != ERANGE) {
            return errno;
        }
    }
    return ::fsetxattr(to, name, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

bool InGroup(gid_t group) {
    if (::getegid() == group) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    // Only the entries the second call filled are searched, since the list may have shrunk between
    // the calls.
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int listed = ::getgroups(count, groups.data());
    return listed > 0 &&
           std::find(groups.begin(), groups.begin() + listed, group) != groups.begin() + listed;
}

}  // namespace

TRightsCopy CopyRights(int from, const struct stat& info, int to) {
    TRightsCopy copy;
    mode_t mode = info.st_mode & 07777;
    bool groupKept = true;
    struct stat made {};
    // Where the new file cannot be looked at, sameOwner is false and the chown is tried anyway.
    const bool known = ::fstat(to, &made) == 0;
    // A file system without owners (FAT, exFAT) gives every file the same: nothing to change.
    const bool sameOwner = known && made.st_uid == info.st_uid && made.st_gid == info.st_gid;
    if (!sameOwner && ::fchown(to, info.st_uid, info.st_gid) != 0) {
        copy.OwnerKept = false;
        // The file stays this user's, so a set-user-ID bit would run it as this user and is
        // dropped.
        mode &= ~static_cast<mode_t>(S_ISUID);
        // The group alone, where this user belongs to it; else nothing passes to another group.
        if (::fchown(to, static_cast<uid_t>(-1), info.st_gid) != 0) {
            groupKept = false;
            // With the group not passed either, set-group-ID and the group bits go, so the new
            // file's own group gains nothing.
            mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG);
        }
    }
    std::vector<char> names;
    std::vector<char> inherited;
    if (const int error = ListAttributes(from, names); error != 0) {
        copy.Error = error;
        return copy;
    }
    // An ACL the new file inherited from its folder, where the source has none, is removed;
    // otherwise the new file would carry rights the source never had.
    if (ListAttributes(to, inherited) == 0 && Lists(inherited, AccessAcl) &&
        !Lists(names, AccessAcl) && ::fremovexattr(to, AccessAcl) != 0) {
        copy.Error = errno;
        return copy;
    }
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        if (!groupKept && std::string_view(name) == AccessAcl) {
            continue;  // its group entry would speak for another group
        }
        if (const int error = CopyAttribute(from, to, name); error != 0) {
            copy.Error = error;
            return copy;
        }
    }
    // The bits are set after the attributes are copied.
    if (::fchmod(to, mode) != 0) {
        const int error = errno;
        // Where the bits are the file system's own (FAT through FUSE), a new file has them.
        struct stat now {};
        // A failed chmod is forgiven only where the bits already match: wanted 0644 and found 0644
        // passes, while found 0755 reports the error.
        if (::fstat(to, &now) != 0 || (now.st_mode & 07777) != mode) {
            copy.Error = error;
        }
    }
    return copy;
}

mode_t ProcessUmask() noexcept {
    static mode_t mask = 0;
    static std::once_flag read;
    // The fallback changes the process's umask for a moment, and call_once keeps that to a single
    // time across threads.
    std::call_once(read, [] {
        // Linux tells it in /proc/self/status; elsewhere it is set and set back, once, early.
        if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[128];
            while (std::fgets(line, sizeof line, status) != nullptr) {
                unsigned value = 0;
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    std::fclose(status);
                    mask = static_cast<mode_t>(value);
                    return;
                }
            }
            std::fclose(status);
        }
        mask = ::umask(022);
        ::umask(mask);
    });
    return mask;
}

mode_t NewFileMode(const struct stat* input) noexcept {
    // Special bits are dropped. An input of 0755 under umask 022 stays 0755; with no input, 0666
    // under 022 gives 0644.
    const mode_t bits = input != nullptr && S_ISREG(input->st_mode) ? input->st_mode & 0777 : 0666;
    return bits & ~ProcessUmask();
}

int PreserveRights(const struct stat& input, int inputFile, int output) {
    struct stat target {};
    // An output that is not a plain file, such as a pipe, is left as it is and reported as
    // success.
    if (::fstat(output, &target) != 0 || !S_ISREG(target.st_mode)) {
        return 0;
    }
    return CopyRights(inputFile, input, output).Error;
}

int PreserveTimes(const struct stat& input, int output) noexcept {
    struct stat target {};
    if (::fstat(output, &target) != 0 || !S_ISREG(target.st_mode)) {
        return 0;
    }
    return CopyTimes(input, output);
}

int CopyTimes(const struct stat& info, int to) noexcept {
    const timespec times[2] = {info.st_atim, info.st_mtim};
    return ::futimens(to, times) == 0 ? 0 : errno;
}

bool MayWrite(int folder, const char* name, const struct stat& info) noexcept {
    if (::geteuid() == 0) {
        return (info.st_mode & 0222) != 0;  // the superuser may write anything; nobody may this
    }
    return ::faccessat(folder, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

bool MayKeepOwner(const struct stat& info) {
    if (::geteuid() == 0) {
        return true;
    }
    // Apart from the superuser, the owner can be kept only by the owner itself, and only if it
    // belongs to the file's group.
    return ::geteuid() == info.st_uid && InGroup(info.st_gid);
}

bool MayReplace(int folder, const struct stat& info) noexcept {
    const uid_t user = ::geteuid();
    if (user == 0) {
        return true;
    }
    struct stat folderInfo {};
    // The folder must be writable and searchable. In a sticky folder only the folder's owner or
    // the file's owner may replace the file.
    if (::fstat(folder, &folderInfo) != 0 ||
        ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        return false;
    }
    return (folderInfo.st_mode & S_ISVTX) == 0 || folderInfo.st_uid == user || info.st_uid == user;
}

}  // namespace kalvento
