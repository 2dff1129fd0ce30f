/*
 * Records each input name of a run by its folder-entry key as given, its key once its links are
 * followed, and the device and inode of the file it reaches, so that Holds can match an output
 * name against the inputs by any of these. FileNamed resolves a name through own and system links
 * only. TFilesMet keeps, under one mutex, the smallest place at which each device/inode pair was
 * met, so threads that meet names in any order agree on each file's first name.
 */
#include "core/replace/RunInputs.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/file/FileErrors.h"

namespace kalvento {

// The first key is stored before FollowLinks, so when following throws, the name still counts by
// its own entry.
TRunInputs::TNames TRunInputs::NamesOf(std::string_view name) {
    TNames names;
    try {
        TFolderEntry entry = OpenFolderEntry(name);
        names.Keys.push_back(KeyOf(entry));
        FollowLinks(entry);
        names.Keys.push_back(KeyOf(entry));
        // A name with no file yet adds keys but no device/inode pair.
        if (const std::optional<struct stat> file = entry.Look()) {
            names.Files.emplace_back(file->st_dev, file->st_ino);
        }
    } catch (const EInOutError&) {
        // Its folder is missing, or the links go nowhere reachable: what was found counts.
    }
    return names;
}

void TRunInputs::Add(std::string_view name) {
    TNames names = NamesOf(name);
    FInputs.Keys.insert(FInputs.Keys.end(), names.Keys.begin(), names.Keys.end());
    FInputs.Files.insert(FInputs.Files.end(), names.Files.begin(), names.Files.end());
}

bool TRunInputs::Holds(std::string_view outputName) const {
    const TNames output = NamesOf(outputName);
    const auto among = [](const auto& items, const auto& all) {
        return std::any_of(items.begin(), items.end(), [&](const auto& item) {
            return std::find(all.begin(), all.end(), item) != all.end();
        });
    };
    // Linear searches: a match by any key or by any file makes the output an input.
    return among(output.Keys, FInputs.Keys) || among(output.Files, FInputs.Files);
}

std::optional<std::pair<dev_t, ino_t>> TRunInputs::FileNamed(std::string_view name) {
    try {
        const TResolvedName resolved = ResolveName(name, TLinkTrust::OwnAndSystem);
        if (const std::optional<struct stat> file = resolved.Entry.Look()) {
            return std::pair(file->st_dev, file->st_ino);
        }
    } catch (const EInOutError&) {
        // Its folder is missing, or the links go nowhere reachable: its own conversion tells why.
    } catch (const EUntrustedLink&) {
        // Refused by its conversion.
    }
    return std::nullopt;
}

// Keeps the lowest place seen; a thread meeting place 5 first records 5, and one meeting place 2
// later lowers it to 2.
bool TFilesMet::MetEarlier(const TFile& file, std::size_t place) {
    const std::lock_guard<std::mutex> held(FMutex);
    const auto [found, added] = FFirst.emplace(file, place);
    if (!added && place < found->second) {
        found->second = place;  // met on another thread before an earlier name was
    }
    // True only for a strictly earlier place, so meeting the same place again returns false.
    return found->second < place;
}

bool TFilesMet::IsFirst(const TFile& file, std::size_t place) const {
    const std::lock_guard<std::mutex> held(FMutex);
    const auto found = FFirst.find(file);
    // A file never recorded counts as first.
    return found == FFirst.end() || found->second == place;
}

// Records the new inode under the replaced name's place, unless an earlier place already holds it.
void TFilesMet::Replaced(const TFile& now, std::size_t place) {
    const std::lock_guard<std::mutex> held(FMutex);
    const auto [found, added] = FFirst.emplace(now, place);
    if (!added && place < found->second) {
        found->second = place;
    }
}

}  // namespace kalvento
