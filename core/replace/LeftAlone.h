#pragma once

namespace kalvento {

// Why a conversion left a file as it was, and wrote nothing: kalvento-cli's --in-place and
// --auto above all; an output named by the user is left alone for the links and the races.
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
    OpenForWriting,       // another program holds it open for writing (or mapped writable)
    NotConvertible,       // its text cannot be written in the other encoding without a loss
    // The owner, group or bits the new file was given from a file (the one it replaces, or the
    // input of a new output) are no longer that file's: changed during the run.
    RightsChangedDuringTheRun,
    // --auto's derived name holds another user's file, which this user may not replace (a
    // folder where only the owner of a file may remove it).
    AnotherUsersOutput,
};

}  // namespace kalvento
