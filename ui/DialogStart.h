#pragma once

#include <string>
#include <string_view>

namespace kalvento {

// Where a file dialog opens for the name in a field, and what it shows as the file name; both
// are bytes, as the name is.
struct TDialogStart {
    std::string Folder;    // empty: the dialog's own default
    std::string FileName;  // empty: none
};

// The name's folder, resolved against the current folder, with the name's last part. Where that
// folder does not exist, the nearest folder above it that does, with the whole name, made
// absolute, so that it still means the same file there.
TDialogStart DialogStartFor(std::string_view name, std::string_view currentFolder);

}  // namespace kalvento
