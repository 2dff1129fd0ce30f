/*
 * Expands folder arguments into the files under them. ExpandFolders passes other arguments through
 * in place and replaces a folder by WalkFolder's list. In a git work tree, git lists the tracked
 * files and the untracked ones it does not ignore; elsewhere WalkPlain walks the tree through
 * descriptors, skipping repository folders and links into folders. Both paths keep only plain
 * files and links to them, sorted by the locale's collation without duplicates. A folder with a
 * problem is told on standard error, walked for nothing, and makes the status a file error.
 */
#include "cli/TreeWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "cli/Actions.h"
#include "cli/GitCommand.h"
#include "cli/Messages.h"
#include "cli/TerminalText.h"
#include "core/file/FileDescriptor.h"
#include "core/file/FileErrors.h"
#include "core/file/FolderEntry.h"

namespace kalvento::cli {

namespace {

bool IsRepositoryFolder(const char* name) {
    return std::strcmp(name, ".git") == 0 || std::strcmp(name, ".hg") == 0 ||
           std::strcmp(name, ".svn") == 0;
}

std::string Joined(const std::string& folder, const std::string& name) {
    // "" and "b" give "b"; "a/" and "b" give "a/b", the slash not doubled.
    if (folder.empty() || folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

// Every plain file under the open folder, and every link to one; never through a link into a
// folder, never into a repository's own folder.
void WalkPlain(int folder, const std::string& shown, std::vector<std::string>& files) {
    // fdopendir takes the descriptor it gets and closedir closes it, so a fresh one for "." is
    // handed over, leaving the caller's folder open for fstatat and openat.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(listed), ::closedir);
    if (!entries) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries.get())) {
        const char* const name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        struct stat info {};
        // A link is seen as a link here; an entry that vanished or cannot be read is skipped
        // without a word.
        if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (IsRepositoryFolder(name)) {
                continue;
            }
            // O_NOFOLLOW makes the open fail if the entry became a link after the fstatat; the
            // descriptor closes at the end of this step.
            const TFileDescriptor inner(
                ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner.IsOpen()) {
                WalkPlain(inner.Get(), Joined(shown, name), files);
            }
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            // A link to a plain file is found; one to a folder or to nothing is not followed.
            struct stat target {};
            // Without the flag fstatat follows the link: a dangling link or one to anything but a
            // plain file is skipped.
            if (::fstatat(folder, name, &target, 0) != 0 || !S_ISREG(target.st_mode)) {
                continue;
            }
        } else if (!S_ISREG(info.st_mode)) {
            continue;
        }
        files.push_back(Joined(shown, name));
    }
}

// The .git (a folder, or the file a worktree or a submodule has) that stands in the folder or
// in one above it, where the folder lies in a repository.
std::optional<struct stat> RepositoryOf(const std::string& folder) {
    std::string path = folder;
    for (int depth = 0; depth < 4096; ++depth) {
        struct stat info {};
        // lstat counts a .git file as well as a folder, and gives its owner for the check in
        // WalkFolder.
        if (::lstat(Joined(path, ".git").c_str(), &info) == 0) {
            return info;
        }
        struct stat here {};
        struct stat up {};
        const std::string above = Joined(path, "..");
        // The climb ends where a path and its ".." are the same device and inode, as "/" and "/.."
        // are, or where either cannot be read; the path grows as "x/../.." and is never
        // simplified.
        if (::stat(path.c_str(), &here) != 0 || ::stat(above.c_str(), &up) != 0 ||
            (here.st_dev == up.st_dev && here.st_ino == up.st_ino)) {
            return std::nullopt;  // the root
        }
        path = above;
    }
    return std::nullopt;
}

// "a\0b\0" gives "a" and "b": a trailing NUL adds no empty part, while "a\0\0b" keeps the empty
// one between.
std::vector<std::string> SplitAtNul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\0', start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

}  // namespace

void SortAsSortDoes(std::vector<std::string>& names) {
    // The collation key of each name once, then bytes where two keys are equal, as sort does.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) {
        std::string key;
        // strxfrm reads a C string, so a name holding a NUL keeps an empty key and sorts ahead of
        // every name with a key.
        if (name.find('\0') == std::string::npos) {
            // A first call with no buffer gives the key's length; one byte more holds the
            // terminator, then is cut off.
            const std::size_t size = ::strxfrm(nullptr, name.c_str(), 0);
            key.resize(size + 1);
            ::strxfrm(key.data(), name.c_str(), key.size());
            key.resize(size);
        }
        keyed.emplace_back(std::move(key), std::move(name));
    }
    // Pairs compare by key, then by name bytes, so equal names end up next to each other and
    // dropping neighbours removes every duplicate.
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& [key, name] : keyed) {
        if (names.empty() || names.back() != name) {
            names.push_back(std::move(name));
        }
    }
}

bool IsFolderToWalk(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TWalkedFolder WalkFolder(const std::string& folder) {
    TWalkedFolder walked;
    const std::optional<struct stat> repository = RepositoryOf(folder);
    const std::optional<std::string> inside =
        repository && GitInstalled()
            ? RunGit(folder, {"rev-parse", "--is-inside-work-tree", "--show-toplevel"})
            : std::nullopt;
    // A folder is refused only when git gave no answer and the .git belongs to another user; a
    // failure in one's own repository falls through to the plain walk.
    if (repository && GitInstalled() && !inside && repository->st_uid != ::geteuid()) {
        // git refuses another user's repository, whose configuration could run programs.
        walked.Problem =
            _("git does not read the repository this folder lies in, which is "
              "another user's (git's safe.directory lets it); not walked");
        return walked;
    }
    if (inside) {
        if (!inside->starts_with("true\n")) {
            walked.Problem = _("lies in a repository's own folder (.git); not walked");
            return walked;
        }
        // Drops the "true\n" line; what is left is the work tree's top.
        std::string top = inside->substr(5);
        if (!top.empty() && top.back() == '\n') {
            top.pop_back();
        }
        const std::optional<std::string> listed =
            RunGit(folder, {"ls-files", "-z", "--cached", "--others", "--exclude-standard"});
        if (!listed) {
            walked.Problem = _("git could not list the files of this folder; not walked");
            return walked;
        }
        walked.WorkTree = top;
        for (const std::string& name : SplitAtNul(*listed)) {
            // Files only: a submodule or a nested repository is a folder, a deleted file is
            // nothing; a link counts as -i takes it.
            struct stat info {};
            const std::string path = Joined(folder, name);
            // A name ending in a slash is a nested repository's folder.
            if (name.empty() || name.back() == '/' || ::lstat(path.c_str(), &info) != 0) {
                continue;
            }
            if (S_ISLNK(info.st_mode)) {
                struct stat target {};
                if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
                    continue;
                }
            } else if (!S_ISREG(info.st_mode)) {
                continue;
            }
            walked.Files.push_back(path);
        }
        SortAsSortDoes(walked.Files);
        return walked;
    }
    TFolderEntry entry;
    try {
        // A link the trust refuses and an input/output failure each become this folder's problem,
        // so the other arguments still run.
        entry = ResolveName(folder, TLinkTrust::OwnAndSystem).Entry;
    } catch (const EUntrustedLink&) {
        walked.Problem =
            _("leads through a symbolic link of another user, which is not "
              "followed; left as it was");
        return walked;
    } catch (const EInOutError& failure) {
        walked.Problem = FileErrorMessage(failure);
        return walked;
    }
    const TFileDescriptor opened = entry.Open(O_RDONLY | O_DIRECTORY);
    if (!opened.IsOpen()) {
        walked.Problem = FileErrorMessage(InOutErrorFromSystem(errno));
        return walked;
    }
    // The walk starts from the name as given, so files read as folder/sub/name.
    WalkPlain(opened.Get(), folder, walked.Files);
    SortAsSortDoes(walked.Files);
    return walked;
}

TExpandedFiles ExpandFolders(const TCommandLine& command) {
    TExpandedFiles expanded;
    for (const TFileArgument& file : command.Files) {
        if (file.Standard || !IsFolderToWalk(file.Name)) {
            expanded.Files.push_back(file);
            continue;
        }
        const TWalkedFolder walked = WalkFolder(file.Name);
        if (walked.Problem) {
            Tell(ShownName(file.Name, STDERR_FILENO), *walked.Problem);
            // The status is marked, but the remaining arguments are still expanded.
            expanded.Status = FileError;
            continue;
        }
        for (const std::string& name : walked.Files) {
            expanded.Files.push_back({.Name = name, .Found = true});
        }
    }
    return expanded;
}

}  // namespace kalvento::cli
