#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kalvento {

// The freedesktop folders: where the desktop says which program opens which kind of file, and
// where its sounds lie.
struct TXdgDirs {
    QString ConfigHome;
    QStringList ConfigDirs;
    QString DataHome;
    QStringList DataDirs;
    QStringList CurrentDesktops;  // lower case, as mimeapps.list files are named

    static TXdgDirs FromEnvironment(const QProcessEnvironment& environment);
};

}  // namespace kalvento
