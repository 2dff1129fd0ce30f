#include "core/replace/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/file/FileErrors.h"
#include "core/replace/FileRights.h"

namespace kalvento {

namespace {

// What a system link (/dev/stdout's /proc/self/fd/1) leads to; the entry itself otherwise.
std::optional<struct stat> LookThrough(const TFolderEntry& entry) {
    if (!entry.SystemLink) {
        return entry.Look();
    }
    struct stat info {};
    if (::fstatat(entry.Folder.Get(), entry.Name.c_str(), &info, 0) == 0) {
        return info;
    }
    return std::nullopt;
}

}  // namespace

TOutputFile::TOutputFile(std::string_view name, TLinkTrust links) {
    try {
        TResolvedName resolved = ResolveName(name, links);
        FEntry = std::move(resolved.Entry);
        if (resolved.Dangling) {
            FRefusal = TLeftAlone::DanglingLink;
            return;
        }
    } catch (const EUntrustedLink&) {
        FRefusal = TLeftAlone::AnotherUsersLink;
        return;
    }
    FFound = LookThrough(FEntry);
}

std::variant<TFileDescriptor, TLeftAlone> TOutputFile::Open(const struct stat* input,
                                                            bool preserve) const {
    // Non-blocking only for the open itself, so that a FIFO without a partner cannot hang it.
    constexpr int Flags = O_WRONLY | O_NONBLOCK;
    if (!FFound) {
        TFileDescriptor file = FEntry.Open(Flags | O_CREAT | O_EXCL, 0600);
        if (!file.IsOpen()) {
            if (errno == EEXIST) {
                return TLeftAlone::ChangedDuringTheRun;  // taken since the check
            }
            throw InOutErrorFromSystem(errno);
        }
        // The bits of -p come after the input's ACL, which they would otherwise precede wider.
        const bool rightsFollow = preserve && input != nullptr && S_ISREG(input->st_mode);
        if (!rightsFollow && ::fchmod(file.Get(), NewFileMode(input)) != 0) {
            throw InOutErrorFromSystem(errno);
        }
        return file;
    }
    if (S_ISDIR(FFound->st_mode)) {
        throw InOutErrorFromSystem(EISDIR);
    }
    TFileDescriptor file = FEntry.Open(Flags);
    if (!file.IsOpen()) {
        // A link planted where the file was (ELOOP), or the file gone: not what was asked about.
        if (errno == ELOOP || errno == ENOENT) {
            return TLeftAlone::ChangedDuringTheRun;
        }
        throw InOutErrorFromSystem(errno);
    }
    struct stat opened {};
    if (::fstat(file.Get(), &opened) != 0) {
        throw InOutErrorFromSystem(errno);
    }
    if (opened.st_dev != FFound->st_dev || opened.st_ino != FFound->st_ino) {
        return TLeftAlone::ChangedDuringTheRun;
    }
    return file;
}

std::variant<TFileDescriptor, TLeftAlone> OpenInputFile(std::string_view name, TLinkTrust links) {
    TFolderEntry entry;
    try {
        entry = ResolveName(name, links).Entry;
    } catch (const EUntrustedLink&) {
        return TLeftAlone::AnotherUsersLink;
    }
    TFileDescriptor file = entry.Open(O_RDONLY | O_NONBLOCK);
    if (!file.IsOpen()) {
        throw InOutErrorFromSystem(errno);
    }
    return file;
}

}  // namespace kalvento
