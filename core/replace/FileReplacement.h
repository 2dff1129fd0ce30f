#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/file/FileDescriptor.h"
#include "core/file/FileErrors.h"
#include "core/file/FolderEntry.h"
#include "core/replace/LeftAlone.h"

namespace kalvento {

// What the user's options allow a replacement.
struct TReplacementRules {
    bool HardLinks = false;       // a file with other names is replaced all the same (--yes)
    bool WriteProtected = false;  // a file this user could not write is replaced all the same
    // An output whose name was derived, never chosen (--auto): another user's file there never
    // passes its rights on, or that user would be handed the text. It is replaced by a new file
    // of this user's with the input's rights, where this user may replace it; refused elsewhere.
    bool DerivedName = false;
};

// A new file that takes a name only once it is complete, in the folder where the name was found.
// It replaces a file in place (the input, which it opens for the reader), or gives an output its
// name: a name that nothing has yet, as O_EXCL would create it, or one whose file the user agreed
// to replace. The name is resolved once, symbolic links followed to the file itself (this user's
// own and the system's only); everything after is relative to the folder's descriptor, so a
// folder or a link swapped meanwhile cannot lead the write elsewhere.
//
// Until Commit the old file is untouched. While the replacement lives it holds a read lease on
// the file it replaces, where the file system allows one: a program that opens the file to
// write meanwhile is seen, not guessed from times. Commit exchanges the two files where the file
// system can, and exchanges them back when what came out is not the file that was read. A
// replacement that is dropped, whatever the reason, leaves nothing behind; where the file system
// allows, the new file has no name at all until Commit, so that not even a killed process leaves
// one, and where it needs a name, a later run recognises and removes what a killed one left.
class TFileReplacement {
public:
    enum class TTarget { Input, Output };

    // Raises EInOutError where the name cannot be reached or its folder takes no new file. The
    // rules that leave the file alone are told by Refusal, and then nothing else is to be done.
    TFileReplacement(std::string_view name, TTarget target, const TReplacementRules& rules);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    const std::optional<TLeftAlone>& Refusal() const noexcept { return FRefusal; }
    // The names of the file that is replaced, where it has several.
    long Links() const noexcept { return static_cast<long>(FOriginal.st_nlink); }

    // Whether the new file can be given every right of the file it replaces: that file could be
    // opened to read them (a file this user may only write cannot).
    bool CanGiveItsRights() const noexcept { return !FReplaces || FOldFile.IsOpen(); }

    // Whether a file has the name and is replaced, and what it was when the replacement began.
    bool Replaces() const noexcept { return FReplaces; }
    const struct stat& Original() const noexcept { return FOriginal; }

    // In place: the file to read, as it was found; it is the file that Commit replaces.
    TFileDescriptor OpenInput() const;

    // The new file, open for writing, for the writer; it comes back with Keep.
    TFileDescriptor TakeNewFile() noexcept { return std::move(FNewFile); }

    // Takes the new file back, complete, and gives it the rights of the file it replaces: owner,
    // group, permission bits, extended attributes and ACL; a new output takes the bits of the
    // input it was made from (`input`, open as `inputFile`; none for a stream), never wider, or
    // none yet where -p gives the input's rights next (`preserve`). A file left alone for it
    // says why. The rights so given are looked at again when the new file takes its place.
    std::optional<TLeftAlone> Keep(TFileDescriptor file, const struct stat* input, int inputFile,
                                   bool preserve = false);

    // Whether someone opened the replaced file for writing since the replacement began, as far
    // as the system tells (a lease broken); false where no lease could be had.
    bool WrittenMeanwhile() const noexcept;

    int NewFile() const noexcept { return FNewFile.Get(); }
    // The file whose name the new file takes: the input in place, else the output.
    TFileRole Role() const noexcept { return FRole; }
    int Folder() const noexcept { return FEntry.Folder.Get(); }

    // Puts the new file in place. Why not, with every file as it was, when the name no longer
    // holds the file it held when the replacement began, unchanged (or, for a new output, when
    // something has taken the name since): ChangedDuringTheRun; or when the rights the new file
    // was given are no longer those of the file they came from (an administrator who locked the
    // file, or the input, down meanwhile): RightsChangedDuringTheRun. The caller has made the new
    // file durable and holds signals back. Raises EInOutError, leaving every file as it was, when
    // the system refuses. beforeTheExchange runs between the last look at the name and the
    // exchange: where tests land a save there.
    std::optional<TLeftAlone> Commit(const std::function<void()>& beforeTheExchange = {});

    // The file that has the name once Commit put it there: the new file.
    std::optional<std::pair<dev_t, ino_t>> NewFileIdentity() const noexcept;

private:
    void RefuseByRules(const TReplacementRules& rules);
    void MakeNewFile();
    bool CommitNewName();
    bool IsTheOriginal(const std::optional<struct stat>& found) const;
    // Why the new file may not take the place now, as far as the rights it was given tell.
    std::optional<TLeftAlone> RightsNoLongerHold(const struct stat& found) const;

    TFolderEntry FEntry;
    TFileRole FRole;
    bool FReplaces = false;    // a file has the name, and it is replaced
    struct stat FOriginal {};  // that file, when the replacement began
    TFileDescriptor FOldFile;  // and open, for reading or for its attributes
    bool FLeased = false;      // a read lease on it is held
    bool FAsNew = false;       // the file it replaces passes on no rights: another user's output
    TFileDescriptor FNewFile;
    // The input whose bits a new output took, and what they were: looked at again at the commit.
    TFileDescriptor FInput;
    struct stat FInputState {};
    std::string FNamedTemp;  // the new file's name, where it needs one before Commit
    std::optional<TLeftAlone> FRefusal;
    bool FCommitted = false;
};

}  // namespace kalvento
