/*
 * Builds the freedesktop base folders and desktop names from a given process environment. Each
 * variable counts only where it holds absolute paths; otherwise the freedesktop defaults stand in.
 */
#include "ui/XdgDirs.h"

#include <QDir>

namespace kalvento {

namespace {

QString EnvironmentFolder(const QProcessEnvironment& environment, const char* name,
                          const QString& fallback) {
    // An unset, empty or relative value falls back.
    const QString value = environment.value(QString::fromLatin1(name));
    return QDir::isAbsolutePath(value) ? value : fallback;
}

QStringList EnvironmentFolders(const QProcessEnvironment& environment, const char* name,
                               const QStringList& fallback) {
    QStringList folders;
    // From "/a:rel::/b" only /a and /b are kept; if none are absolute, the whole fallback list is
    // used.
    for (const QString& folder :
         environment.value(QString::fromLatin1(name)).split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder)) {
            folders << folder;
        }
    }
    return folders.isEmpty() ? fallback : folders;
}

}  // namespace

TXdgDirs TXdgDirs::FromEnvironment(const QProcessEnvironment& environment) {
    const QString home = environment.value(QStringLiteral("HOME"));
    TXdgDirs dirs;
    // With HOME unset, home is empty and this fallback becomes "/.config".
    dirs.ConfigHome = EnvironmentFolder(environment, "XDG_CONFIG_HOME", home + "/.config");
    dirs.ConfigDirs = EnvironmentFolders(environment, "XDG_CONFIG_DIRS", {"/etc/xdg"});
    dirs.DataHome = EnvironmentFolder(environment, "XDG_DATA_HOME", home + "/.local/share");
    dirs.DataDirs =
        EnvironmentFolders(environment, "XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"});
    for (const QString& desktop :
         environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(u':', Qt::SkipEmptyParts)) {
        // Lowercasing makes, for example, "GNOME" match the mimeapps.list file named with "gnome".
        dirs.CurrentDesktops << desktop.toLower();
    }
    return dirs;
}

}  // namespace kalvento
