/*
 * Finds and starts a program to show a text file. TextPlainHandlers gathers the desktop entry ids
 * for text/plain from mimeapps.list files and the applications folders. TextViewers reads each
 * entry and expands its Exec line into a TLaunch. Entries that are hidden, not applications, this
 * program itself, missing their TryExec or Exec program, or without a file argument are dropped.
 * StartTextViewer starts the candidates detached, one after another, until one starts.
 * ViewerEnvironment gives the child a UTF-8 LC_CTYPE when the current codeset is not UTF-8.
 */
#include "ui/TextViewer.h"

#include <langinfo.h>
#include <locale.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>
#include <clocale>
#include <map>

namespace kalvento {

namespace {

const QString TextPlain = QStringLiteral("text/plain");

// One group of a freedesktop key file: its keys without locale, values as written.
using TGroup = std::map<QString, QString>;

// The groups of a key file (mimeapps.list, mimeinfo.cache, a desktop entry); empty when it
// cannot be read. Localised keys are left out: none of those read here is localised.
std::map<QString, TGroup> ReadKeyFile(const QString& path) {
    std::map<QString, TGroup> groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return groups;
    }
    QTextStream in(&file);
    // Key lines before the first group header have no group and are dropped.
    TGroup* group = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A repeated header returns to the same group; emplace below keeps a key's first
            // value, so a later duplicate key is ignored.
            group = &groups[line.mid(1, line.size() - 2)];
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // equals <= 0 drops lines without '=' and lines that begin with it, which would have an
        // empty key.
        if (group == nullptr || equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        // Keys such as Name[ja] are localised forms and are left out.
        if (!key.contains(u'[')) {
            group->emplace(key, line.mid(equals + 1).trimmed());
        }
    }
    return groups;
}

QStringList ListValue(const std::map<QString, TGroup>& groups, const QString& group,
                      const QString& key) {
    const auto found = groups.find(group);
    if (found == groups.end()) {
        return {};
    }
    const auto value = found->second.find(key);
    return value == found->second.end() ? QStringList{}
                                        : value->second.split(u';', Qt::SkipEmptyParts);
}

// A desktop entry's string value with its escapes undone (\s \n \t \r \\).
QString UnescapeValue(const QString& value) {
    QString result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that ends the value is kept as it is.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
            case 's':
                result += u' ';
                break;
            case 'n':
                result += u'\n';
                break;
            case 't':
                result += u'\t';
                break;
            case 'r':
                result += u'\r';
                break;
            default:
                result += u'\\';
                result += next;
                break;  // left for the Exec quoting
        }
    }
    return result;
}

// The mimeapps.list files, the most important first.
QStringList MimeAppsLists(const TXdgDirs& dirs) {
    // Config home, then config dirs, then the data home's applications, then each data dir's
    // applications; in each folder the desktop-specific lists come before the plain one.
    QStringList folders{dirs.ConfigHome};
    folders << dirs.ConfigDirs;
    folders << dirs.DataHome + QStringLiteral("/applications");
    for (const QString& folder : dirs.DataDirs) {
        folders << folder + QStringLiteral("/applications");
    }
    QStringList lists;
    for (const QString& folder : folders) {
        for (const QString& desktop : dirs.CurrentDesktops) {
            // One list per entry of CurrentDesktops, in its order.
            lists << folder + u'/' + desktop + QStringLiteral("-mimeapps.list");
        }
        lists << folder + QStringLiteral("/mimeapps.list");
    }
    return lists;
}

QStringList ApplicationFolders(const TXdgDirs& dirs) {
    QStringList folders{dirs.DataHome + QStringLiteral("/applications")};
    for (const QString& folder : dirs.DataDirs) {
        folders << folder + QStringLiteral("/applications");
    }
    return folders;
}

// Where the entry with this id lives: "vendor-app.desktop" may also be vendor/app.desktop.
QString FindDesktopEntry(const TXdgDirs& dirs, const QString& id) {
    for (const QString& folder : ApplicationFolders(dirs)) {
        QString candidate = folder + u'/' + id;
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
        // Only the first dash is tried: "a-b-c.desktop" may be found as a/b-c.desktop but not as
        // a-b/c.desktop.
        const qsizetype dash = id.indexOf(u'-');
        if (dash > 0) {
            candidate = folder + u'/' + id.left(dash) + u'/' + id.mid(dash + 1);
            if (QFileInfo(candidate).isFile()) {
                return candidate;
            }
        }
    }
    return {};
}

// The entries of one applications folder that declare text/plain: from its cache, or from the
// entries themselves where update-desktop-database has not made one.
QStringList DeclaredHandlers(const QString& folder) {
    const QString cache = folder + QStringLiteral("/mimeinfo.cache");
    // Where a cache exists, the entries themselves are not read.
    if (QFileInfo::exists(cache)) {
        return ListValue(ReadKeyFile(cache), QStringLiteral("MIME Cache"), TextPlain);
    }
    QStringList ids;
    const QDir applications(folder);
    for (const QString& name :
         applications.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
        if (ListValue(ReadKeyFile(applications.filePath(name)), QStringLiteral("Desktop Entry"),
                      QStringLiteral("MimeType"))
                .contains(TextPlain)) {
            ids << name;
        }
    }
    return ids;
}

QString FindProgram(const QString& program) {
    // An absolute path counts only if it is an executable regular file; any other name is looked
    // up in PATH.
    if (QDir::isAbsolutePath(program)) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? program : QString();
    }
    return QStandardPaths::findExecutable(program);
}

std::optional<TLaunch> LaunchForEntry(const QString& entryPath, const QString& file,
                                      const QString& ownProgram, const QString& terminal) {
    const auto groups = ReadKeyFile(entryPath);
    const auto found = groups.find(QStringLiteral("Desktop Entry"));
    if (found == groups.end()) {
        return std::nullopt;
    }
    const TGroup& entry = found->second;
    const auto value = [&entry](const char* key) {
        const auto item = entry.find(QString::fromLatin1(key));
        // Every value is unescaped, Exec included; the backslash sequences left in Exec then go
        // through ExpandExecLine's quoting.
        return item == entry.end() ? QString() : UnescapeValue(item->second);
    };
    // A terminal program needs a terminal opened for it; without one it is passed over.
    const bool inTerminal = value("Terminal") == u"true";
    // Type must be exactly Application; a missing Type reads as an empty string and the entry is
    // skipped.
    if (value("Type") != QStringLiteral("Application") || value("Hidden") == u"true" ||
        (inTerminal && terminal.isEmpty())) {
        return std::nullopt;
    }
    if (const QString tryExec = value("TryExec");
        !tryExec.isEmpty() && FindProgram(tryExec).isEmpty()) {
        return std::nullopt;
    }
    const auto arguments =
        ExpandExecLine(value("Exec"), file, value("Name"), value("Icon"), entryPath);
    if (!arguments) {
        return std::nullopt;
    }
    const QString program = FindProgram(arguments->constFirst());
    // Both a program file named kalvento and any path that resolves to the running program's own
    // file are refused, so showing help cannot start this program again.
    if (program.isEmpty() || QFileInfo(program).fileName() == QStringLiteral("kalvento") ||
        QFileInfo(program).canonicalFilePath() == QFileInfo(ownProgram).canonicalFilePath()) {
        return std::nullopt;
    }
    if (inTerminal) {  // -e takes the program and its arguments as they are, with no shell
        // For Exec "less %f", this gives the terminal with -e, the path FindProgram found for
        // less, and the file.
        return TLaunch{terminal, QStringList{QStringLiteral("-e"), program} + arguments->mid(1)};
    }
    // The first Exec word is replaced by its resolved path and is not passed again as an argument.
    return TLaunch{program, arguments->mid(1)};
}

}  // namespace

QStringList TextPlainHandlers(const TXdgDirs& dirs) {
    QStringList defaults;
    QStringList added;
    QStringList removed;
    // removed grows as the lists are read in priority order, so a removal hides only additions
    // from lists read after it, and defaults are never filtered by it.
    for (const QString& list : MimeAppsLists(dirs)) {
        const auto groups = ReadKeyFile(list);
        defaults << ListValue(groups, QStringLiteral("Default Applications"), TextPlain);
        for (const QString& id :
             ListValue(groups, QStringLiteral("Added Associations"), TextPlain)) {
            if (!removed.contains(id)) {
                added << id;
            }
        }
        removed << ListValue(groups, QStringLiteral("Removed Associations"), TextPlain);
    }
    QStringList declared;
    for (const QString& folder : ApplicationFolders(dirs)) {
        for (const QString& id : DeclaredHandlers(folder)) {
            // Declared handlers are filtered by every removal from every list.
            if (!removed.contains(id)) {
                declared << id;
            }
        }
    }
    // Defaults come first, then additions, then declared handlers; removeDuplicates keeps each id
    // at its first place.
    QStringList handlers = defaults + added + declared;
    handlers.removeDuplicates();
    return handlers;
}

std::optional<QStringList> ExpandExecLine(const QString& exec, const QString& file,
                                          const QString& name, const QString& icon,
                                          const QString& entryPath) {
    QStringList arguments;
    QString word;
    bool inWord = false;  // a word has begun, even one that is still empty ("")
    bool takesFile = false;
    const auto endWord = [&] {
        if (inWord) {
            arguments << word;
        }
        word.clear();
        inWord = false;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Outside quotes, only space, tab and newline split words.
        if (c == u' ' || c == u'\t' || c == u'\n') {
            endWord();
        } else if (c == u'"') {
            inWord = true;
            for (++i;; ++i) {
                if (i == exec.size()) {
                    return std::nullopt;  // no closing quote
                }
                if (exec[i] == u'"') {
                    break;
                }
                // Inside quotes a backslash escapes only a double quote, a backtick, a dollar sign
                // or another backslash; before any other character it is kept.
                if (exec[i] == u'\\' && i + 1 < exec.size() &&
                    QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                    ++i;
                }
                word += exec[i];
            }
        } else if (c == u'%') {
            if (i + 1 == exec.size()) {
                return std::nullopt;
            }
            const QChar code = exec[++i];
            // alone means the field code is a whole word, not joined to text before or after it;
            // only %i uses it.
            const bool alone = !inWord && (i + 1 == exec.size() || exec[i + 1] == u' ');
            switch (code.unicode()) {
                case '%':
                    word += u'%';
                    inWord = true;
                    break;
                case 'f':
                case 'F':
                    // %F and %U receive the single file, just as %f and %u do.
                    word += file;
                    inWord = true;
                    takesFile = true;
                    break;
                case 'u':
                case 'U':
                    word += QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
                    inWord = true;
                    takesFile = true;
                    break;
                case 'i':
                    // %i adds two words, --icon and the Icon value, and only when it stands alone
                    // and Icon is set; otherwise it adds nothing.
                    if (alone && !icon.isEmpty()) {
                        arguments << QStringLiteral("--icon") << icon;
                    }
                    break;
                case 'c':
                    word += name;
                    inWord = true;
                    break;
                case 'k':
                    word += entryPath;
                    inWord = true;
                    break;
                case 'd':
                case 'D':
                case 'n':
                case 'N':
                case 'v':
                case 'm':
                    break;  // deprecated
                default:
                    // Any other field code makes the whole Exec line unusable.
                    return std::nullopt;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    endWord();
    // An Exec line that never names the file (no %f, %F, %u or %U) gives no launch.
    if (arguments.isEmpty() || !takesFile) {
        return std::nullopt;
    }
    return arguments;
}

std::vector<TLaunch> TextViewers(const TXdgDirs& dirs, const QString& file,
                                 const QString& ownProgram, const QString& terminal) {
    std::vector<TLaunch> viewers;
    for (const QString& id : TextPlainHandlers(dirs)) {
        // This program's own entry is skipped here by id; LaunchForEntry also refuses it by
        // program.
        if (id == QStringLiteral("kalvento.desktop")) {
            continue;
        }
        const QString entry = FindDesktopEntry(dirs, id);
        if (entry.isEmpty()) {
            continue;
        }
        if (auto launch = LaunchForEntry(entry, file, ownProgram, terminal)) {
            viewers.push_back(std::move(*launch));
        }
    }
    return viewers;
}

namespace {

// Whether the C library can load the locale. Under LOCPATH it looks in those folders, then in
// the default one, for the locale's folder, by its name or with its codeset written as glibc
// writes it ("utf8"); newlocale would tell as well, but there it keeps a copy of LOCPATH that
// it never frees.
bool LocaleIsThere(const QString& name) {
    // Without LOCPATH, newlocale answers directly; with it, the folders are checked by hand.
    const QByteArray path = qgetenv("LOCPATH");
    if (path.isEmpty()) {
        locale_t probe = ::newlocale(LC_CTYPE_MASK, name.toLocal8Bit().constData(), nullptr);
        if (probe != nullptr) {
            ::freelocale(probe);
        }
        return probe != nullptr;
    }
    QString normalised = name;
    // For example, "ja_JP.UTF-8" is also looked for as "ja_JP.utf8".
    normalised.replace(QStringLiteral(".UTF-8"), QStringLiteral(".utf8"));
    QStringList folders = QString::fromLocal8Bit(path).split(u':', Qt::SkipEmptyParts);
    // The default folder is searched after those of LOCPATH.
    folders << QStringLiteral("/usr/lib/locale");
    for (const QString& folder : folders) {
        for (const QString& candidate : {name, normalised}) {
            if (QFileInfo(folder + u'/' + candidate + QStringLiteral("/LC_CTYPE")).isFile()) {
                return true;
            }
        }
    }
    return name == u"C.UTF-8";  // built into the C library
}

}  // namespace

QProcessEnvironment ViewerEnvironment(QProcessEnvironment environment) {
    // nl_langinfo reports the codeset of the current LC_CTYPE, which is the C locale's until
    // setlocale has been called.
    const QString codeset = QString::fromLatin1(::nl_langinfo(CODESET)).toUpper();
    if (codeset == u"UTF-8") {
        return environment;
    }
    // "ja_JP.SJIS@mod" becomes "ja_JP.UTF-8@mod".
    QString twin = QString::fromLocal8Bit(std::setlocale(LC_CTYPE, nullptr));
    QString modifier;
    if (const qsizetype at = twin.indexOf(u'@'); at >= 0) {
        modifier = twin.mid(at);
        twin.truncate(at);
    }
    // With no '.', indexOf is -1 and left returns the whole name, so "ja_JP@mod" becomes
    // "ja_JP.UTF-8@mod" and "C" becomes "C.UTF-8".
    twin = twin.left(twin.indexOf(u'.')) + QStringLiteral(".UTF-8") + modifier;
    if (!LocaleIsThere(twin)) {
        // A twin the C library cannot load is replaced by C.UTF-8.
        twin = QStringLiteral("C.UTF-8");
    }
    // LC_ALL would outweigh LC_CTYPE: its locale goes to LANG, where the other parts take it
    // from, and the parts it outweighed go with it.
    const QString all = environment.value(QStringLiteral("LC_ALL"));
    if (!all.isEmpty()) {
        for (const QString& name : environment.keys()) {
            if (name.startsWith(QLatin1String("LC_"))) {
                // Removes LC_ALL itself along with every other LC_ variable, leaving LANG to carry
                // LC_ALL's locale.
                environment.remove(name);
            }
        }
        environment.insert(QStringLiteral("LANG"), all);
    }
    // Set last, so LC_CTYPE is the twin whether or not LC_ALL was moved.
    environment.insert(QStringLiteral("LC_CTYPE"), twin);
    return environment;
}

bool StartTextViewer(const TXdgDirs& dirs, const QString& file, const QString& workingFolder,
                     const QString& ownProgram, const QString& terminal) {
    const QProcessEnvironment environment =
        ViewerEnvironment(QProcessEnvironment::systemEnvironment());
    // The environment is worked out once and given to each candidate in turn. The first that
    // starts detached wins; false comes back when none starts or none was found.
    for (const TLaunch& viewer : TextViewers(dirs, file, ownProgram, terminal)) {
        QProcess process;
        process.setProgram(viewer.Program);
        process.setArguments(viewer.Arguments);
        process.setWorkingDirectory(workingFolder);
        process.setProcessEnvironment(environment);
        if (process.startDetached()) {
            return true;
        }
    }
    return false;
}

QString DesktopTerminal() {
    // Empty when x-terminal-emulator is not in PATH, which makes LaunchForEntry skip entries that
    // need a terminal.
    return FindProgram(QStringLiteral("x-terminal-emulator"));
}

}  // namespace kalvento
