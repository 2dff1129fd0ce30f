#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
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

    // The file the name leads to through the links a conversion follows (this user's own and
    // root's), where it leads to one: a name that leads through another user's link, which the
    // conversion refuses, is no name of the file.
    static std::optional<std::pair<dev_t, ino_t>> FileNamed(std::string_view name);

private:
    // A name as given and as its links lead, and the file it holds, where it holds one.
    struct TNames {
        std::vector<TEntryKey> Keys;
        std::vector<std::pair<dev_t, ino_t>> Files;
    };
    static TNames NamesOf(std::string_view name);

    TNames FInputs;
};

// The files a run converts, each under the first of its names in the order they were given
// (./a.txt, a link, a hard link are one file), whichever thread meets a name first; a file
// converted in place is the same file under its new inode once that has taken the place, so that
// a later name of it is never converted a second time.
class TFilesMet {
public:
    using TFile = std::pair<dev_t, ino_t>;

    // Notes the name at that place of the run's names; whether an earlier one led to the file.
    bool MetEarlier(const TFile& file, std::size_t place);
    // Whether the name at that place is still the first of its file, as the names are taken in
    // their order.
    bool IsFirst(const TFile& file, std::size_t place) const;
    // The file of the name at that place has taken its new inode.
    void Replaced(const TFile& now, std::size_t place);

private:
    mutable std::mutex FMutex;
    std::map<TFile, std::size_t> FFirst;  // a tree's worth of files
};

}  // namespace kalvento
