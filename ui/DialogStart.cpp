#include "ui/DialogStart.h"

#include <QDir>
#include <QFileInfo>

namespace kalvento {

TDialogStart DialogStartFor(const QString& name, const QString& currentFolder) {
    if (name.isEmpty()) {
        return {};
    }
    const QString resolved = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(name));
    const QFileInfo file(resolved);
    if (file.isDir()) {
        return {resolved, {}};
    }
    QString folder = file.path();
    if (QFileInfo(folder).isDir()) {
        return {folder, file.fileName()};
    }
    while (!QFileInfo(folder).isDir() && !QDir(folder).isRoot()) {
        folder = QFileInfo(folder).path();
    }
    return {folder, resolved};
}

}  // namespace kalvento
