#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/file/FileDescriptor.h"

namespace kalvento {

// A name within a folder that is held open. The folder is found once, by the path the user gave;
// everything after that is done relative to it (openat, fstatat, linkat, renameat), so that a
// folder or a link swapped in the meantime can never lead the work somewhere else.
struct TFolderEntry {
    TFileDescriptor Folder;
    std::string Name;  // one part of a path, without '/'
    // A link of /proc (where /dev/stdin and /dev/fd/N lead) that names an open file rather
    // than a path: only the system can follow it, and only the system makes such links.
    bool SystemLink = false;

    // What the name holds now, a symbolic link itself rather than what it leads to; none when
    // nothing has the name. Raises EInOutError for any other failure.
    std::optional<struct stat> Look() const;

    // Opens what the name holds, never through a symbolic link that has appeared there since
    // the name was resolved (but a link of the system's own). Returns the descriptor, which is
    // not open where the system refused: errno tells why.
    TFileDescriptor Open(int flags, mode_t mode = 0) const;
};

// Which symbolic links finding a name follows: any, or only this user's own and the system's
// (root's). A file that is replaced goes by the second: another user's link, made before the
// run or during it, must never lead the write to a file of that user's choosing, as it would
// when root converts the files in a user's folder.
enum class TLinkTrust : std::uint8_t { Any, OwnAndSystem };

// Raised where finding a name meets a link that it does not follow.
class EUntrustedLink : public std::exception {
public:
    const char* what() const noexcept override { return "a symbolic link of another user"; }
};

// Opens the folder of a path and keeps its last part: "a/b/c.txt" gives the folder "a/b" and
// "c.txt", "c.txt" the current folder. A path longer than the system takes at once is opened a
// piece at a time, and so is a folder deeper than that; trusting only some links, every folder
// of the path is. Raises EInOutError: 3 when a folder of the path is missing or no folder.
TFolderEntry OpenFolderEntry(std::string_view path, TLinkTrust links = TLinkTrust::Any);

// Follows the symbolic links at the entry, each relative to the folder it lies in, until the
// entry holds something else or nothing. True when it ends at nothing, behind at least one link:
// a dangling link. Raises EInOutError, with the system's number for a loop of links.
bool FollowLinks(TFolderEntry& entry, TLinkTrust links = TLinkTrust::Any);

// A name resolved to what its links lead to, as OpenFolderEntry and FollowLinks find it.
struct TResolvedName {
    TFolderEntry Entry;
    bool Dangling = false;  // a symbolic link to nothing
};
TResolvedName ResolveName(std::string_view path, TLinkTrust links);

// The identity of the folder an entry lies in and its name: two entries with the same key are
// one name, whether or not a file has it yet.
struct TEntryKey {
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Name;

    friend bool operator==(const TEntryKey&, const TEntryKey&) = default;
};
TEntryKey KeyOf(const TFolderEntry& entry);

}  // namespace kalvento
