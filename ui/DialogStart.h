#pragma once

#include <QString>

namespace kalvento {

// Where a file dialog opens for the name in a field, and what it shows as the file name.
struct TDialogStart {
    QString Folder;    // empty: the dialog's own default
    QString FileName;  // empty: none
};

// The name's folder, resolved against the current folder, with the name's last part. Where that
// folder does not exist, the nearest folder above it that does, with the whole name, made
// absolute, so that it still means the same file there.
TDialogStart DialogStartFor(const QString& name, const QString& currentFolder);

}  // namespace kalvento
