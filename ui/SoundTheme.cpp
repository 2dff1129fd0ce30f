/*
 * Looks up the file of an event sound in the XDG sound folders. FindEventSound shortens the event
 * name step by step, from its whole form down. For each form it tries the chosen theme, then
 * freedesktop, then sounds lying loose in the sound folders. FindInTheme reads a theme's first
 * index.theme and tries its directories, those for the profile first, with each locale folder
 * before the unlocalised one. It then recurses into the inherited themes, sharing one visited list
 * so that a cycle ends. FindIn fills the TEventSound from the first extension whose file exists.
 */
#include "ui/SoundTheme.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace kalvento {

namespace {

// Tried in this order in each folder, so a .disabled file outweighs a sound of the same name
// beside it.
const char* const Extensions[] = {".disabled", ".oga", ".ogg", ".wav"};

// "ja_JP.UTF-8@mod": ja_JP@mod, ja_JP, ja@mod, ja, then C.
QStringList LocaleFolders(const QString& locale) {
    QString rest = locale;
    QString modifier;
    // The modifier keeps its '@' and is cut off before the codeset is looked for, so a '.' inside
    // the modifier is never taken for the codeset's dot.
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
        modifier = rest.mid(at);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0) {
        rest.truncate(dot);
    }
    QStringList folders;
    // With no '_', indexOf gives -1 and left(-1) is the whole string, so language equals rest;
    // removeDuplicates then drops the repeat.
    const QString language = rest.left(rest.indexOf(u'_'));
    for (const QString& name : {rest, language}) {
        // An empty, C or POSIX locale adds nothing here, so the list is just "C"; C is appended
        // last in every case.
        if (!name.isEmpty() && name != u"C" && name != u"POSIX") {
            if (!modifier.isEmpty()) {
                folders << name + modifier;
            }
            folders << name;
        }
    }
    folders.removeDuplicates();
    folders << QStringLiteral("C");
    return folders;
}

QStringList SoundFolders(const TXdgDirs& dirs) {
    // The user's data folder comes before the system ones, which follow in DataDirs order.
    QStringList folders{dirs.DataHome + QStringLiteral("/sounds")};
    for (const QString& folder : dirs.DataDirs) {
        folders << folder + QStringLiteral("/sounds");
    }
    return folders;
}

// A theme's folders for the profile (the others after them) and the themes it inherits, from
// the first index.theme found for it.
struct TThemeIndex {
    QStringList Directories;
    QStringList Inherits;
    bool Found = false;
};

TThemeIndex ReadThemeIndex(const QStringList& soundFolders, const QString& theme,
                           const QString& profile) {
    TThemeIndex index;
    for (const QString& folder : soundFolders) {
        const QString path = folder + u'/' + theme + QStringLiteral("/index.theme");
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        const QSettings file(path, QSettings::IniFormat);
        const QStringList directories =
            file.value(QStringLiteral("Sound Theme/Directories")).toStringList();
        QStringList others;
        for (const QString& directory : directories) {
            const QString itsProfile =
                file.value(directory + QStringLiteral("/OutputProfile")).toString();
            (itsProfile == profile ? index.Directories : others) << directory;
        }
        index.Directories << others;
        index.Inherits = file.value(QStringLiteral("Sound Theme/Inherits")).toStringList();
        index.Found = true;
        // Only the first folder holding this theme's index.theme supplies the index, but
        // FindInTheme still looks for files under the theme in every sound folder.
        return index;
    }
    return index;
}

bool FindIn(const QString& folder, const QString& name, TEventSound& sound) {
    for (const char* extension : Extensions) {
        const QString path = folder + u'/' + name + QLatin1String(extension);
        if (QFileInfo(path).isFile()) {
            // A .disabled file marks the event silent: Path stays empty and true is still
            // returned, so no fallback is tried.
            sound.Disabled = QLatin1String(extension) == QLatin1String(".disabled");
            sound.Path = sound.Disabled ? QString() : path;
            return true;
        }
    }
    return false;
}

bool FindInTheme(const QStringList& soundFolders, const QString& theme, const QString& name,
                 const QStringList& locales, const QString& profile, QStringList& visited,
                 TEventSound& sound) {
    // visited is shared by the whole inheritance walk from one starting theme, so a theme reached
    // through two parents is searched only once.
    if (visited.contains(theme)) {
        return false;  // a theme that inherits itself
    }
    visited << theme;
    const TThemeIndex index = ReadThemeIndex(soundFolders, theme, profile);
    if (!index.Found) {
        return false;
    }
    // Every localised folder of every directory is tried before any unlocalised one, so a
    // localised sound in a later directory beats an unlocalised one in the profile's directory.
    for (const bool localised : {true, false}) {
        for (const QString& directory : index.Directories) {
            for (const QString& folder : soundFolders) {
                const QString base = folder + u'/' + theme + u'/' + directory;
                // The empty string stands for the directory itself.
                for (const QString& locale : localised ? locales : QStringList{QString()}) {
                    if (FindIn(locale.isEmpty() ? base : base + u'/' + locale, name, sound)) {
                        return true;
                    }
                }
            }
        }
    }
    for (const QString& parent : index.Inherits) {
        if (FindInTheme(soundFolders, parent, name, locales, profile, visited, sound)) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEventSound FindEventSound(const TXdgDirs& dirs, const QString& eventId, const QString& theme,
                           const QString& locale, const QString& profile) {
    const QStringList soundFolders = SoundFolders(dirs);
    const QStringList locales = LocaleFolders(locale);
    TEventSound sound;
    for (QString name = eventId; !name.isEmpty();) {
        // Each theme gets a fresh visited list, so freedesktop is searched again even when the
        // chosen theme already inherited it.
        for (const QString& chosen : {theme, QStringLiteral("freedesktop")}) {
            QStringList visited;
            if (FindInTheme(soundFolders, chosen, name, locales, profile, visited, sound)) {
                return sound;
            }
        }
        // Sounds placed directly in a sound folder, outside any theme.
        for (const QString& folder : soundFolders) {
            if (FindIn(folder, name, sound)) {
                return sound;
            }
        }
        const qsizetype dash = name.lastIndexOf(u'-');
        // "dialog-warning" is followed by "dialog". A name with no dash, or with its only dash at
        // index 0, ends the loop, leaving sound with an empty Path and Disabled false.
        name = dash > 0 ? name.left(dash) : QString();
    }
    return sound;
}

}  // namespace kalvento
