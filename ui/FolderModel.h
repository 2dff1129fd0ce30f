#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>
#include <string>
#include <vector>

namespace kalvento {

class TNameCodec;

// The entries of one folder, as Qt's file dialog lists them: each name read as the bytes it is
// and shown through the codec, so that no name is left out for its codeset; sorted by a column
// as Qt's file system model sorts (folders first by name and size, the order reversed whole when
// descending); the files that match the name patterns; names that begin with '.' only when
// hidden files are shown; links that lead nowhere never. Its names can be edited: an edit
// renames the entry in the folder, never over another one.
class TFolderModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };

    struct TEntry {
        std::string Name;  // the bytes in the folder
        QString Shown;
        bool IsFolder = false;  // a folder, or a link to one
        bool IsLink = false;
        bool Known = false;  // its size and time could be read (a folder without x cannot)
        qint64 Size = 0;
        QDateTime Modified;
        mutable QString Type;  // by its name, once asked for
    };

    explicit TFolderModel(const TNameCodec& codec, QObject* parent = nullptr);

    // Reads the folder's entries: 0, or the system's error number with nothing changed.
    int SetFolder(const std::string& folder);
    // The folder with no entries, where it could not be read.
    void SetUnreadableFolder(const std::string& folder);
    const std::string& Folder() const { return FFolder; }
    // Reads the folder again, in the same order.
    void Refresh();

    // Wildcard patterns ("*.txt") for the files; none, or "*", lets every file through.
    void SetNamePatterns(const QStringList& patterns);
    void SetShowHidden(bool show);
    bool ShowsHidden() const { return FShowHidden; }

    const TEntry& Entry(int row) const { return FEntries.at(static_cast<std::size_t>(row)); }
    // The row of the entry with these bytes as its name; -1 where there is none.
    int RowOf(const std::string& name) const;
    // Whether entries can be made, renamed and removed here, as it was when it was read.
    bool FolderIsWritable() const;

    // The entries of any folder as this model would list them, unsorted; false where it cannot
    // be read.
    bool ReadEntries(const std::string& folder, std::vector<TEntry>& entries, int& error) const;
    bool IsListed(const TEntry& entry) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order) override;

    // The type shown for an entry.
    QString TypeOf(const TEntry& entry) const;

signals:
    // An edit that could not rename the entry: the name typed, and the system's error number
    // (0 for a name that no file can have).
    void RenameFailed(const QString& name, int error);
    // The entry now named so, after a rename.
    void Renamed(const std::string& name);

private:
    void Show(const std::string& folder, std::vector<TEntry> entries);
    void SortEntries(std::vector<TEntry>& entries) const;
    bool PassesPatterns(const TEntry& entry) const;

    const TNameCodec& FCodec;
    std::string FFolder;
    QStringList FPatterns;
    bool FShowHidden = false;
    bool FWritable = false;
    int FSortColumn = NameColumn;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    std::vector<TEntry> FAllEntries;  // sorted, before the patterns and the hidden ones go
    std::vector<TEntry> FEntries;
};

}  // namespace kalvento
