#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kalvento {

// The freedesktop folders that say which program opens which kind of file.
struct TXdgDirs {
    QString ConfigHome;
    QStringList ConfigDirs;
    QString DataHome;
    QStringList DataDirs;
    QStringList CurrentDesktops;  // lower case, as mimeapps.list files are named

    static TXdgDirs FromEnvironment(const QProcessEnvironment& environment);
};

// A program and its arguments, ready to start.
struct TLaunch {
    QString Program;
    QStringList Arguments;
};

// The desktop entry ids that may open text/plain, the user's choice first: defaults, then
// added associations, then what the installed entries declare, without removed associations.
QStringList TextPlainHandlers(const TXdgDirs& dirs);

// The arguments of a desktop entry's Exec line for one file, with its quoting undone and its
// field codes filled in; nullopt when the line is malformed or takes no file.
std::optional<QStringList> ExpandExecLine(const QString& exec, const QString& file,
                                          const QString& name, const QString& icon,
                                          const QString& entryPath);

// The text viewers that can show the file, best first, leaving out this program: it would take
// the file as its input instead of showing it. A viewer that runs in a terminal (vim, less) is
// started by the terminal emulator with -e, and passed over when there is none.
std::vector<TLaunch> TextViewers(const TXdgDirs& dirs, const QString& file,
                                 const QString& ownProgram, const QString& terminal = {});

// Starts the first of them that starts, on the file in the folder, and does not wait for it;
// false when none did.
bool StartTextViewer(const TXdgDirs& dirs, const QString& file, const QString& workingFolder,
                     const QString& ownProgram, const QString& terminal = {});

// The desktop's terminal emulator: Debian's x-terminal-emulator, where that alternative is set
// up; empty where it is not.
QString DesktopTerminal();

}  // namespace kalvento
