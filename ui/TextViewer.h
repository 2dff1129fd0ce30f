#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "ui/XdgDirs.h"

namespace kalvento {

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

// The environment a viewer of a UTF-8 text starts in. Under a locale of another codeset
// (ja_JP.SJIS, or the C locale's ASCII) its characters become UTF-8, in the same language where
// that locale is there (ja_JP.UTF-8), else C.UTF-8, so that a terminal and the viewer in it show
// the text rightly; every other part of the locale stays as it was.
QProcessEnvironment ViewerEnvironment(QProcessEnvironment environment);

// Starts the first of them that starts, on the file in the folder, in the viewer's environment,
// and does not wait for it; false when none did.
bool StartTextViewer(const TXdgDirs& dirs, const QString& file, const QString& workingFolder,
                     const QString& ownProgram, const QString& terminal = {});

// The desktop's terminal emulator: Debian's x-terminal-emulator, where that alternative is set
// up; empty where it is not.
QString DesktopTerminal();

}  // namespace kalvento
