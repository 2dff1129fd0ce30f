#include "core/replace/RunInputs.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/file/FileErrors.h"

namespace kalvento {

TRunInputs::TNames TRunInputs::NamesOf(std::string_view name) {
    TNames names;
    try {
        TFolderEntry entry = OpenFolderEntry(name);
        names.Keys.push_back(KeyOf(entry));
        FollowLinks(entry);
        names.Keys.push_back(KeyOf(entry));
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
    return among(output.Keys, FInputs.Keys) || among(output.Files, FInputs.Files);
}

bool TRunInputs::NamesAFileAgain(std::string_view name) {
    const std::optional<std::pair<dev_t, ino_t>> file = FileNamed(name);
    return file && NamedAgain(*file);  // nothing there yet: its own conversion tells why
}

std::optional<std::pair<dev_t, ino_t>> TRunInputs::FileNamed(std::string_view name) {
    const TNames names = NamesOf(name);
    if (names.Files.empty()) {
        return std::nullopt;
    }
    return names.Files.front();
}

bool TRunInputs::NamedAgain(const std::pair<dev_t, ino_t>& file) {
    return !FNamed.insert(file).second;
}

}  // namespace kalvento
