#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file/FolderEntry.h"

namespace kalvento {

// The files a run of several conversions reads, by name and by what they are: an output that is
// one of them would destroy an input of the same run before it is read, or make one run's output
// the next one's input. A name counts whether or not a file has it yet.
class TRunInputs {
public:
    // A name that cannot be reached is left out: its own conversion will tell why.
    void Add(std::string_view name);

    // Whether the output name is, or leads to, one of the inputs.
    bool Holds(std::string_view outputName) const;

    // Whether the name leads to a file that an earlier name of this run led to: the same file
    // under another name (./a.txt, a link, a hard link), which is converted once. Notes it.
    bool NamesAFileAgain(std::string_view name);

    // The same in two steps, the first of which may be taken on any thread: the file the name
    // leads to, where it leads to one; then whether an earlier name led to it (noting it).
    static std::optional<std::pair<dev_t, ino_t>> FileNamed(std::string_view name);
    bool NamedAgain(const std::pair<dev_t, ino_t>& file);

private:
    // A name as given and as its links lead, and the file it holds, where it holds one.
    struct TNames {
        std::vector<TEntryKey> Keys;
        std::vector<std::pair<dev_t, ino_t>> Files;
    };
    static TNames NamesOf(std::string_view name);

    TNames FInputs;
    std::set<std::pair<dev_t, ino_t>> FNamed;  // by NamesAFileAgain: a tree's worth of files
};

}  // namespace kalvento
