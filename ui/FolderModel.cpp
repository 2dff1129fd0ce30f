/*
 * Lists one folder as a four-column table model (name, size, type, modified) that keeps each name
 * as raw bytes and shows it through the codec. ReadEntries pulls the entries with POSIX calls,
 * SortEntries orders them by the chosen column, and Show stores them in FAllEntries and copies
 * into FEntries only those that pass the hidden-file and wildcard filters. Filter changes re-run
 * Show over FAllEntries without reading the disk, while sort keeps each chosen row by remembering
 * it by name. Renaming goes through setData, which renames on disk and then, once the editor has
 * closed, reads the folder again.
 */
#include "ui/FolderModel.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCollator>
#include <QCoreApplication>
#include <QFileIconProvider>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <functional>

#include "ui/NameText.h"

namespace kalvento {

namespace {

QDateTime ModificationTime(const struct stat& status) {
    // Whole seconds become milliseconds and nanoseconds are truncated to milliseconds: 1 s and
    // 999999999 ns give 1999 ms.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(status.st_mtim.tv_sec) * 1000 +
                                          status.st_mtim.tv_nsec / 1000000);
}

// The icon with a link's mark in its lower left corner: a small white square with an arrow.
QIcon WithLinkMark(const QIcon& icon) {
    QIcon marked;
    // A size for which the icon gives a null pixmap is skipped, so the marked icon may hold fewer
    // than these six sizes.
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = icon.pixmap(size, size);
        if (pixmap.isNull()) {
            continue;
        }
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half the size wins for every size listed here (16 gives 8); the floor of 7 only matters
        // below 14. For 32 the square is 16 wide at (0.5, 15.5), the inset is 4, and the arrow
        // runs from (4.5, 27.5) to (12.5, 19.5) with a 2-pixel pen.
        const qreal side = std::max(7.0, size * 0.5);
        const QRectF box(0.5, size - side - 0.5, side, side);
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        painter.setBrush(Qt::white);
        painter.drawRect(box);
        QPainterPath arrow;
        const qreal inset = side * 0.25;
        arrow.moveTo(box.left() + inset, box.bottom() - inset);
        arrow.lineTo(box.right() - inset, box.top() + inset);
        painter.setPen(QPen(Qt::black, std::max(1.0, side / 8)));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(arrow);
        QPainterPath head;
        head.moveTo(box.right() - inset - side * 0.35, box.top() + inset);
        head.lineTo(box.right() - inset, box.top() + inset);
        head.lineTo(box.right() - inset, box.top() + inset + side * 0.35);
        painter.drawPath(head);
        painter.end();
        marked.addPixmap(pixmap);
    }
    return marked;
}

struct TIcons {
    QIcon Folder;
    QIcon File;
    QIcon FolderLink;
    QIcon FileLink;
};

const TIcons& Icons() {
    // Built once, on the first call, and shared by every model afterwards; the link icons are
    // derived from the plain ones.
    static const TIcons icons = [] {
        const QFileIconProvider provider;
        TIcons made;
        made.Folder = provider.icon(QFileIconProvider::Folder);
        made.File = provider.icon(QFileIconProvider::File);
        made.FolderLink = WithLinkMark(made.Folder);
        made.FileLink = WithLinkMark(made.File);
        return made;
    }();
    return icons;
}

const QMimeDatabase& MimeTypes() {
    static const QMimeDatabase types;
    return types;
}

// Names compared as Qt's file system model compares them: numbers by their value, case aside.
const QCollator& NaturalOrder() {
    static const QCollator collator = [] {
        QCollator made;
        // Numeric mode puts "file2" before "file10".
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

}  // namespace

TFolderModel::TFolderModel(const TNameCodec& codec, QObject* parent)
    : QAbstractTableModel(parent), FCodec(codec) {}

bool TFolderModel::ReadEntries(const std::string& folder, std::vector<TEntry>& entries,
                               int& error) const {
    // O_DIRECTORY makes a path that is not a folder fail here with its errno.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        return false;
    }
    // On success fdopendir owns the descriptor and closedir below closes it; on failure it has to
    // be closed by hand.
    DIR* listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        error = errno;
        ::close(descriptor);
        return false;
    }
    // Entries are appended to the caller's vector, and error is written only when false is
    // returned.
    while (const dirent* found = ::readdir(listing)) {
        TEntry entry;
        entry.Name = found->d_name;
        if (entry.Name == "." || entry.Name == "..") {
            continue;
        }
        struct stat status {};
        struct stat own {};
        // This stat does not follow the link, so it tells whether the entry is itself a link;
        // where it fails, the readdir type is used.
        const bool linkRead =
            ::fstatat(::dirfd(listing), found->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0;
        entry.IsLink = linkRead ? S_ISLNK(own.st_mode) : found->d_type == DT_LNK;
        // This stat follows links, so a link to a folder counts as a folder and reports its
        // target's size and time.
        if (::fstatat(::dirfd(listing), found->d_name, &status, 0) == 0) {
            entry.Known = true;
            entry.IsFolder = S_ISDIR(status.st_mode);
            entry.Size = status.st_size;
            entry.Modified = ModificationTime(status);
        } else if (entry.IsLink && linkRead) {
            continue;  // a link that leads nowhere names no file, as in Qt's dialog
        } else {
            // A folder that may be read but not searched: its names alone, and what they are.
            entry.IsFolder = found->d_type == DT_DIR;
        }
        // Name keeps the bytes for every file system call and for identity; Shown is only for
        // display, patterns and name ordering.
        entry.Shown = FCodec.ToText(entry.Name);
        entries.push_back(std::move(entry));
    }
    ::closedir(listing);
    return true;
}

QString TFolderModel::TypeOf(const TEntry& entry) const {
    // A null Type means it has not been looked up yet; the result is stored in the entry, so each
    // entry is looked up once.
    if (entry.Type.isNull()) {
        // By the name alone, as the desktop's file managers name the kind of a file.
        entry.Type =
            entry.IsFolder
                ? MimeTypes().mimeTypeForName(QStringLiteral("inode/directory")).comment()
                : MimeTypes().mimeTypeForFile(entry.Shown, QMimeDatabase::MatchExtension).comment();
    }
    return entry.Type;
}

void TFolderModel::SortEntries(std::vector<TEntry>& entries) const {
    const QCollator& names = NaturalOrder();
    const auto byName = [&names](const TEntry& a, const TEntry& b) {
        const int order = names.compare(a.Shown, b.Shown);
        // Raw bytes break ties, so two names that decode to the same text still get a fixed order.
        return order != 0 ? order < 0 : a.Name < b.Name;
    };
    const auto foldersFirst = [](const TEntry& a, const TEntry& b, bool& decided) {
        decided = a.IsFolder != b.IsFolder;
        return a.IsFolder;
    };
    // The lambdas hold references to byName, foldersFirst and this, all of which live until
    // stable_sort returns.
    std::function<bool(const TEntry&, const TEntry&)> before;
    switch (FSortColumn) {
        case SizeColumn:
            before = [&](const TEntry& a, const TEntry& b) {
                bool decided = false;
                const bool first = foldersFirst(a, b, decided);
                if (decided) {
                    return first;
                }
                return a.Size != b.Size ? a.Size < b.Size : byName(a, b);
            };
            break;
        case TypeColumn:
            before = [&](const TEntry& a, const TEntry& b) {
                // Folders are not grouped here; they sort by their type's description like any
                // other entry.
                const int order = QString::localeAwareCompare(TypeOf(a), TypeOf(b));
                return order != 0 ? order < 0 : byName(a, b);
            };
            break;
        case ModifiedColumn:
            before = [&](const TEntry& a, const TEntry& b) {
                return a.Modified != b.Modified ? a.Modified < b.Modified : byName(a, b);
            };
            break;
        default:
            before = [&](const TEntry& a, const TEntry& b) {
                bool decided = false;
                const bool first = foldersFirst(a, b, decided);
                return decided ? first : byName(a, b);
            };
            break;
    }
    std::stable_sort(entries.begin(), entries.end(), before);
    if (FSortOrder == Qt::DescendingOrder) {
        // The whole sorted list is reversed, so in descending order folders come last: folder a
        // and file b by name become file b, folder a.
        std::reverse(entries.begin(), entries.end());
    }
}

// Returns 0 on success, else the errno from reading; on failure the model is left as it was.
int TFolderModel::SetFolder(const std::string& folder) {
    std::vector<TEntry> entries;
    int error = 0;
    if (!ReadEntries(folder, entries, error)) {
        return error;
    }
    SortEntries(entries);
    Show(folder, std::move(entries));
    return 0;
}

void TFolderModel::SetUnreadableFolder(const std::string& folder) {
    // The folder becomes current with no entries, and writability is worked out again for it.
    Show(folder, {});
}

void TFolderModel::Refresh() {
    // Where the folder can no longer be read, it is emptied rather than left to show stale
    // entries.
    if (SetFolder(FFolder) != 0) {
        SetUnreadableFolder(FFolder);
    }
}

void TFolderModel::SetNamePatterns(const QStringList& patterns) {
    FPatterns = patterns;
    // FAllEntries is already sorted, so this only re-filters it; it does not read the disk again.
    Show(FFolder, std::move(FAllEntries));
}

void TFolderModel::SetShowHidden(bool show) {
    FShowHidden = show;
    Show(FFolder, std::move(FAllEntries));
}

void TFolderModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    FSortColumn = column;
    FSortOrder = order;
    // A change of order, not of entries: what is chosen in the list stays chosen.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Rows move during the sort, so each persistent index is remembered by its entry's byte name.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::string> names;
    for (const QModelIndex& index : before) {
        names.push_back(Entry(index.row()).Name);
    }
    SortEntries(FAllEntries);
    FEntries.clear();
    std::copy_if(FAllEntries.begin(), FAllEntries.end(), std::back_inserter(FEntries),
                 [this](const TEntry& entry) { return IsListed(entry); });
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = RowOf(names[static_cast<std::size_t>(i)]);
        // A name no longer found maps to an invalid index.
        after << (row >= 0 ? index(row, before[i].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFolderModel::Show(const std::string& folder, std::vector<TEntry> entries) {
    beginResetModel();
    FFolder = folder;
    // Renaming and making entries need both write and search permission; an empty path counts as
    // not writable.
    FWritable = !FFolder.empty() && ::access(FFolder.c_str(), W_OK | X_OK) == 0;
    FAllEntries = std::move(entries);
    FEntries.clear();
    std::copy_if(FAllEntries.begin(), FAllEntries.end(), std::back_inserter(FEntries),
                 [this](const TEntry& entry) { return IsListed(entry); });
    endResetModel();
}

bool TFolderModel::IsListed(const TEntry& entry) const {
    // Names from readdir are never empty, so front() always has a byte to read.
    return (FShowHidden || entry.Name.front() != '.') && PassesPatterns(entry);
}

bool TFolderModel::PassesPatterns(const TEntry& entry) const {
    // Folders always pass, so the user can still go into folders while a file pattern is set.
    if (entry.IsFolder || FPatterns.isEmpty()) {
        return true;
    }
    // A byte of no character stands for one unknown character: a lone surrogate would make
    // every match fail.
    QString name = entry.Shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
        } else if (name[i].isSurrogate()) {
            name[i] = QChar::ReplacementCharacter;
        }
    }
    return std::any_of(FPatterns.begin(), FPatterns.end(), [&name](const QString& pattern) {
        // The wildcard has to match the whole name and is case-sensitive: "*.txt" does not take
        // "A.TXT".
        return QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(name).hasMatch();
    });
}

int TFolderModel::RowOf(const std::string& name) const {
    // Searches only the listed entries by raw bytes, so a hidden or filtered name gives -1.
    const auto found = std::find_if(FEntries.begin(), FEntries.end(),
                                    [&name](const TEntry& entry) { return entry.Name == name; });
    return found == FEntries.end() ? -1 : static_cast<int>(found - FEntries.begin());
}

bool TFolderModel::FolderIsWritable() const {
    return FWritable;
}

int TFolderModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FEntries.size());
}

int TFolderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::ItemFlags TFolderModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Editing is offered only on names, and only where Show found the folder writable.
    if (index.isValid() && index.column() == NameColumn && FolderIsWritable()) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QVariant TFolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TEntry& entry = Entry(index.row());
    if (role == Qt::DecorationRole && index.column() == NameColumn) {
        const TIcons& icons = Icons();
        if (entry.IsLink) {
            return entry.IsFolder ? icons.FolderLink : icons.FileLink;
        }
        return entry.IsFolder ? icons.Folder : icons.File;
    }
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::EditRole && index.column() == NameColumn) {
        // The editor starts from the decoded name, which setData encodes back to bytes.
        return entry.Shown;
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
        case NameColumn:
            return entry.Shown;
        case SizeColumn:
            // Folders and entries that could not be examined show no size.
            return entry.IsFolder || !entry.Known ? QString()
                                                  : QLocale::system().formattedDataSize(entry.Size);
        case TypeColumn:
            return TypeOf(entry);
        case ModifiedColumn:
            return entry.Known ? QLocale::system().toString(entry.Modified, QLocale::ShortFormat)
                               : QString();
        default:
            return {};
    }
}

bool TFolderModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != NameColumn || role != Qt::EditRole) {
        return false;
    }
    const QString typed = value.toString();
    const std::string oldName = Entry(index.row()).Name;
    const std::string newName = FCodec.ToBytes(typed);
    // An edit that encodes to the same bytes succeeds without touching the disk.
    if (newName == oldName) {
        return true;
    }
    if (newName.empty() || newName == "." || newName == ".." ||
        newName.find('/') != std::string::npos || newName.find('\0') != std::string::npos) {
        // An error of 0 marks a name rejected here, before any system call.
        emit RenameFailed(typed, 0);
        return false;
    }
    // Never over another entry: renameat2 refuses where the new name is taken.
    const int folder = ::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Holds open's errno, else 0 until the rename fails.
    int error = folder < 0 ? errno : 0;
    if (folder >= 0) {
        if (::renameat2(folder, oldName.c_str(), folder, newName.c_str(), RENAME_NOREPLACE) != 0) {
            error = errno;
        }
        ::close(folder);
    }
    if (error != 0) {
        emit RenameFailed(typed, error);
        return false;
    }
    // Read again once the edit has closed: a reset while the view commits would pull its editor
    // away under it.
    QMetaObject::invokeMethod(
        this,
        [this, newName] {
            Refresh();
            emit Renamed(newName);
        },
        Qt::QueuedConnection);
    return true;
}

QVariant TFolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the horizontal labels are given; rows have no header text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    // Qt's words for the same columns, in Qt's translations.
    switch (section) {
        case NameColumn:
            return QCoreApplication::translate("QFileSystemModel", "Name");
        case SizeColumn:
            return QCoreApplication::translate("QFileSystemModel", "Size");
        case TypeColumn:
            return QCoreApplication::translate("QFileSystemModel", "Type", "All other platforms");
        case ModifiedColumn:
            return QCoreApplication::translate("QFileSystemModel", "Date Modified");
        default:
            return {};
    }
}

}  // namespace kalvento
