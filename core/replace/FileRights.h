#pragma once

#include <sys/stat.h>

namespace kalvento {

// What giving a new file the rights of another achieved.
struct TRightsCopy {
    bool OwnerKept = true;  // the owner and the group are the other file's
    int Error = 0;          // the system's number for what could not be given; 0 when all was
};

// Gives the new file `to` the owner and group of the file `from` (described by `info`) where
// this user may, then every extended attribute of it, the ACL included, then its permission
// bits. In that order nobody ever holds a right on the new file that they did not hold on the
// old one: the ACL comes before the mode, so the group's bits never stand for the ACL's mask;
// where the owner or the group cannot be kept, the bits that would pass to another owner or
// group (set-user-ID, set-group-ID, the group's rights) are not given. An ACL that the new file
// took from its folder, and the old one lacks, goes.
TRightsCopy CopyRights(int from, const struct stat& info, int to);

// The permission bits of a new output made from the input, as cp gives them without -p: the
// input's bits (not set-user-ID, set-group-ID or sticky) less the umask, so that no output is
// readable by anyone who could not read its input; 0666 less the umask for an input that is no
// plain file (a pipe, a terminal), which has no bits to keep.
mode_t NewFileMode(const struct stat* input) noexcept;

// The process's umask, read once without changing it where the system tells it (so that no
// other thread ever creates a file under a cleared umask).
mode_t ProcessUmask() noexcept;

// -p: the input's owner, group, bits, extended attributes and ACL on an output, before a byte
// of it is written, so that no right is ever wider than the input's for a moment; a device or a
// pipe keeps its own. The system's number for what could not be given, or 0.
int PreserveRights(const struct stat& input, int inputFile, int output);

// -p: the input's times, once the output's last byte is written; 0 or the system's number.
int PreserveTimes(const struct stat& input, int output) noexcept;

// Gives the file the access and modification times.
int CopyTimes(const struct stat& info, int to) noexcept;

// Whether this user may write to the file, as `rm` and `cp` ask it: by the file's rights, for
// the superuser by whether anyone may write it at all.
bool MayWrite(int folder, const char* name, const struct stat& info) noexcept;

// Whether this user may give a new file the owner and the group of the file.
bool MayKeepOwner(const struct stat& info);

// Whether this user may replace the file in the folder by a file of its own, as rename over it
// allows: the folder may be written, and where it is sticky (/tmp), only the owner of the file or
// of the folder may; the superuser may everywhere.
bool MayReplace(int folder, const struct stat& info) noexcept;

}  // namespace kalvento
