#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace kalvento::cli {

// The files -r finds in a folder, named from the folder as it was given ("src" gives
// "src/a.c"), in the order sort gives them (the locale's collation, then the bytes).
struct TWalkedFolder {
    std::vector<std::string> Files;
    // The top of the git work tree the folder lies in, where it lies in one.
    std::optional<std::string> WorkTree;
    // Why the folder was not walked, for the user; none when it was.
    std::optional<std::string> Problem;
};

// In a git work tree, the files git would list: tracked, and untracked that are not ignored,
// never what lies in .git (nor a repository git refuses to read, as it refuses one of another
// user's). Elsewhere every plain file, and every symbolic link to one, skipping folders named
// .git, .hg and .svn; a link is never followed into a folder, and nothing but plain files is
// found. The folder itself is reached by its name's links of this user and of root alone.
TWalkedFolder WalkFolder(const std::string& folder);

// Whether the name, as given, is a folder to walk.
bool IsFolderToWalk(const std::string& name);

// Sorts names as sort sorts them.
void SortAsSortDoes(std::vector<std::string>& names);

// The command's FILEs with every folder among them walked (--recursive), the files found marked
// so; a folder that could not be walked is told, and makes the status a file error.
struct TExpandedFiles {
    std::vector<TFileArgument> Files;
    int Status = 0;
};
TExpandedFiles ExpandFolders(const TCommandLine& command);

}  // namespace kalvento::cli
