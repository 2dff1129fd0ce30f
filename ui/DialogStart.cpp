/*
 * Resolves the name, then picks the folder itself, else its existing parent with the last part,
 * else the nearest existing folder above with the whole absolute name.
 */
#include "ui/DialogStart.h"

#include "ui/BytePath.h"

namespace kalvento {

TDialogStart DialogStartFor(std::string_view name, std::string_view currentFolder) {
    if (name.empty()) {
        return {};
    }
    const std::string resolved = CleanPath(JoinPath(currentFolder, name));
    if (IsFolder(resolved)) {
        return {resolved, {}};
    }
    std::string folder = ParentFolder(resolved);
    if (IsFolder(folder)) {
        return {folder, LastPart(resolved)};
    }
    while (!IsFolder(folder) && folder != "/") {
        folder = ParentFolder(folder);
    }
    return {folder, resolved};
}

}  // namespace kalvento
