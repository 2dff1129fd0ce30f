#pragma once

#include <string>
#include <string_view>

namespace kalvento {

// The names a new file has beside the file it replaces until it takes that file's place, where
// it needs one: ".kalvento-" and eight small letters or digits, short whatever the old name's
// length, and telling whose it is. A run holds a lock on every file it names so for as long as
// the name stands.
bool IsHiddenName(std::string_view name) noexcept;

// Gives the open file a new hidden name in the folder, trying a few at random; the name, or an
// empty one where the system refused (errno tells why). link: gives the name to the file open
// as `file` (O_TMPFILE); else creates a new file of that name, and opens it into `file`.
std::string NameHidden(int folder, int& file, bool link);

// Gives the file without a name (O_TMPFILE) the name in the folder, as O_EXCL would create it:
// false, errno EEXIST, when something has the name. Uses /proc where it is there, else the
// system's own way for the superuser.
bool LinkUnnamed(int file, int folder, const std::string& name) noexcept;

// Whether files without a name can be given one here (see LinkUnnamed).
bool CanLinkUnnamed() noexcept;

// What a killed run left in the folder: files with a hidden name, of this user or of the folder's
// owner, with no other name, that no running program holds a lock on. They are removed; a file
// that is being looked at by a running conversion never is.
void ClearLeftovers(int folder) noexcept;

}  // namespace kalvento
