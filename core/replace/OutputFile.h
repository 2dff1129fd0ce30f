#pragma once

#include <sys/stat.h>

#include <optional>
#include <string_view>
#include <variant>

#include "core/file/FileDescriptor.h"
#include "core/file/FolderEntry.h"
#include "core/replace/LeftAlone.h"

namespace kalvento {

// An output written where it is named, as cp writes one: into the very file the user was asked
// about, or into a new file where nothing had the name. The name is resolved once, when it is
// checked; the file is then opened in that folder, never through a symbolic link (a dangling
// one is refused, as cp refuses it), and a file or a link that takes the name after the check
// is never written to or through.
class TOutputFile {
public:
    // Finds what the name holds, following the links the trust allows. Raises EInOutError where
    // the name's folder cannot be reached.
    TOutputFile(std::string_view name, TLinkTrust links);

    // Why the output cannot be written, found already: a dangling link, another user's link.
    const std::optional<TLeftAlone>& Refusal() const noexcept { return FRefusal; }

    // Whether something that is no folder has the name: what the user is asked about.
    bool Exists() const noexcept { return FFound && !S_ISDIR(FFound->st_mode); }
    const std::optional<struct stat>& Found() const noexcept { return FFound; }

    // Opens the file that was found, or creates the new one (mode 0600, then the input's bits
    // less the umask, before a byte is written; under -p, `preserve`, 0600 until the input's
    // own rights are given, its ACL before its bits), for writing. ChangedDuringTheRun where the
    // name no longer holds what was found, or something has taken it. Raises EInOutError as the
    // system refuses (a folder, a FIFO without a reader).
    std::variant<TFileDescriptor, TLeftAlone> Open(const struct stat* input,
                                                   bool preserve = false) const;

private:
    TFolderEntry FEntry;
    std::optional<struct stat> FFound;
    std::optional<TLeftAlone> FRefusal;
};

// Opens an input by name for reading, following only the links the trust allows, never through
// a link planted after they were followed: the descriptor, or AnotherUsersLink. Raises
// EInOutError as opening a file by name does.
std::variant<TFileDescriptor, TLeftAlone> OpenInputFile(std::string_view name, TLinkTrust links);

}  // namespace kalvento
