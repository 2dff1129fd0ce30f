#pragma once

namespace kalvento {

// Why a conversion that replaces or creates a file whole left it as it was: kalvento-cli's
// --in-place and --auto, which the window never runs.
enum class TLeftAlone {
    NotAPlainFile,        // a FIFO, a device or a socket cannot be replaced
    HardLinks,            // its other names would keep the old text
    WriteProtected,       // the user could not write to it
    OwnerCannotBeKept,    // the new file would change hands
    DanglingLink,         // the output name is a symbolic link to nothing
    AnotherUsersLink,     // the name leads through a symbolic link of another user
    NulBytes,             // a binary file
    Utf16,                // begins with a UTF-16 byte-order mark
    Utf32,                // begins with a UTF-32 byte-order mark
    DataAfterEndMark,     // a conversion would drop what follows its first Ctrl+Z
    ChangedDuringTheRun,  // the name no longer holds the file that was read, or it was written
    RightsCannotBeKept,   // its extended attributes or ACL cannot be given to the new file
};

}  // namespace kalvento
