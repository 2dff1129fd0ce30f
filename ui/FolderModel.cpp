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
#include <QRegularExpression>
#include <algorithm>

#include "ui/NameText.h"

namespace kalvento {

namespace {

QDateTime ModificationTime(const struct stat& status) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(status.st_mtim.tv_sec) * 1000 +
                                          status.st_mtim.tv_nsec / 1000000);
}

const QFileIconProvider& Icons() {
    static const QFileIconProvider icons;
    return icons;
}

}  // namespace

TFolderModel::TFolderModel(const TNameCodec& codec, QObject* parent)
    : QAbstractTableModel(parent), FCodec(codec) {}

bool TFolderModel::ReadEntries(const std::string& folder, std::vector<TEntry>& entries) const {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    DIR* listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        ::close(descriptor);
        return false;
    }
    while (const dirent* found = ::readdir(listing)) {
        TEntry entry;
        entry.Name = found->d_name;
        if (entry.Name.front() == '.') {
            continue;  // also "." and ".."
        }
        struct stat status {};
        // A link is taken as what it leads to; a broken one as the file it is.
        if (::fstatat(::dirfd(listing), found->d_name, &status, 0) == 0 ||
            ::fstatat(::dirfd(listing), found->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.IsFolder = S_ISDIR(status.st_mode);
            entry.Size = status.st_size;
            entry.Modified = ModificationTime(status);
        }
        entry.Shown = FCodec.ToText(entry.Name);
        entries.push_back(std::move(entry));
    }
    ::closedir(listing);
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(entries.begin(), entries.end(), [&collator](const TEntry& a, const TEntry& b) {
        if (a.IsFolder != b.IsFolder) {
            return a.IsFolder;
        }
        const int order = collator.compare(a.Shown, b.Shown);
        return order != 0 ? order < 0 : a.Name < b.Name;
    });
    return true;
}

bool TFolderModel::SetFolder(const std::string& folder) {
    std::vector<TEntry> entries;
    if (!ReadEntries(folder, entries)) {
        return false;
    }
    Show(folder, std::move(entries));
    return true;
}

void TFolderModel::SetUnreadableFolder(const std::string& folder) {
    Show(folder, {});
}

void TFolderModel::SetNamePatterns(const QStringList& patterns) {
    FPatterns = patterns;
    Show(FFolder, std::move(FAllEntries));
}

void TFolderModel::Show(const std::string& folder, std::vector<TEntry> entries) {
    beginResetModel();
    FFolder = folder;
    FAllEntries = std::move(entries);
    FEntries.clear();
    std::copy_if(FAllEntries.begin(), FAllEntries.end(), std::back_inserter(FEntries),
                 [this](const TEntry& entry) { return PassesPatterns(entry); });
    endResetModel();
}

bool TFolderModel::PassesPatterns(const TEntry& entry) const {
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
        return QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(name).hasMatch();
    });
}

int TFolderModel::RowOf(const std::string& name) const {
    const auto found = std::find_if(FEntries.begin(), FEntries.end(),
                                    [&name](const TEntry& entry) { return entry.Name == name; });
    return found == FEntries.end() ? -1 : static_cast<int>(found - FEntries.begin());
}

int TFolderModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FEntries.size());
}

int TFolderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TEntry& entry = Entry(index.row());
    if (role == Qt::DecorationRole && index.column() == NameColumn) {
        return Icons().icon(entry.IsFolder ? QFileIconProvider::Folder : QFileIconProvider::File);
    }
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
        case NameColumn:
            return entry.Shown;
        case SizeColumn:
            return entry.IsFolder ? QString() : QLocale::system().formattedDataSize(entry.Size);
        case TypeColumn: {
            // By the name alone, as the desktop's file managers name the kind of a file.
            const QMimeDatabase types;
            return entry.IsFolder
                       ? types.mimeTypeForName(QStringLiteral("inode/directory")).comment()
                       : types.mimeTypeForFile(entry.Shown, QMimeDatabase::MatchExtension)
                             .comment();
        }
        case ModifiedColumn:
            return QLocale::system().toString(entry.Modified, QLocale::ShortFormat);
        default:
            return {};
    }
}

QVariant TFolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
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
