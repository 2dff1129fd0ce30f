/*
 * Names, recognises and sweeps the hidden files that a new file lives under before it takes its
 * place. NameHidden draws random names and either links an unnamed file under one or creates a new
 * file under one, locking it with HoldAsOurs. ClearLeftovers removes a hidden-named file only
 * while no open description holds such a lock, so a running conversion's file survives the sweep.
 */
#include "core/replace/HiddenNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "core/file/FileDescriptor.h"

namespace kalvento {

namespace {

constexpr std::string_view Prefix = ".kalvento-";
constexpr std::size_t Letters = 8;
constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string RandomHiddenName() {
    // One generator per thread, seeded once, so threads naming files at the same time share no
    // state.
    thread_local std::mt19937 random{std::random_device{}()};
    std::string name(Prefix);
    for (std::size_t i = 0; i < Letters; ++i) {
        name += Digits[random() % 36];
    }
    return name;
}

// Locks the file for as long as it is open, so that no later run takes it for a leftover.
void HoldAsOurs(int file) noexcept {
    // Zero l_start and l_len cover the whole file; an OFD lock lasts as long as this open
    // description, not the process.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    (void)::fcntl(file, F_OFD_SETLK, &lock);
}

}  // namespace

bool IsHiddenName(std::string_view name) noexcept {
    // Exactly 18 characters: the 10 of the prefix and 8 more.
    if (name.size() != Prefix.size() + Letters || !name.starts_with(Prefix)) {
        return false;
    }
    for (const char letter : name.substr(Prefix.size())) {
        if (!((letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'z'))) {
            return false;
        }
    }
    return true;
}

bool CanLinkUnnamed() noexcept {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
    return can;
}

bool LinkUnnamed(int file, int folder, const std::string& name) noexcept {
    if (::access("/proc/self/fd", X_OK) == 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(file);
        return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    // Without /proc (a chroot): the superuser may name a file by its descriptor alone.
    return ::linkat(file, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

std::string NameHidden(int folder, int& file, bool link) {
    // Only EEXIST earns another draw; after ten clashes the empty name returns with errno still
    // EEXIST.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string name = RandomHiddenName();
        if (link) {
            // Locked before the link, so the name never stands unlocked for another run's sweep.
            HoldAsOurs(file);
            if (LinkUnnamed(file, folder, name)) {
                return name;
            }
        } else {
            file = ::openat(folder, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (file >= 0) {
                HoldAsOurs(file);
                return name;
            }
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};  // errno is EEXIST
}

void ClearLeftovers(int folder) noexcept {
    struct stat folderInfo {};
    if (::fstat(folder, &folderInfo) != 0) {
        return;
    }
    // A folder that may be searched but not read (opened O_PATH) cannot be listed: nothing to do.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) {
        return;
    }
    DIR* const entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (!IsHiddenName(entry->d_name)) {
            continue;
        }
        struct stat info {};
        // Only a plain file with no other name, owned by this user or by the folder's owner, is a
        // candidate.
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
            (info.st_uid != ::geteuid() && info.st_uid != folderInfo.st_uid)) {
            continue;
        }
        const TFileDescriptor file(::openat(
            folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        // Reopened and matched by device and inode, so a name swapped in after fstatat is left
        // alone; only F_UNLCK from the probe, meaning no write lock is held elsewhere, lets the
        // name go.
        if (!file.IsOpen() || ::fstat(file.Get(), &opened) != 0 || opened.st_ino != info.st_ino ||
            opened.st_dev != info.st_dev || ::fcntl(file.Get(), F_OFD_GETLK, &probe) != 0 ||
            probe.l_type != F_UNLCK) {
            continue;  // a running conversion's, or no longer what was looked at
        }
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

}  // namespace kalvento
