#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>
#include <string>
#include <vector>

namespace kalvento {

class TNameCodec;

// The entries of one folder, as a file dialog lists them: each name read as the bytes it is and
// shown through the codec, so that no name is left out for its codeset; folders first, then
// the files that match the name patterns, each in the order of their shown names. Names that
// begin with '.' are hidden, as file dialogs hide them.
class TFolderModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };

    struct TEntry {
        std::string Name;  // the bytes in the folder
        QString Shown;
        bool IsFolder = false;  // a folder, or a link to one
        qint64 Size = 0;
        QDateTime Modified;
    };

    explicit TFolderModel(const TNameCodec& codec, QObject* parent = nullptr);

    // Reads the folder's entries; false, with nothing changed, when it cannot be read.
    bool SetFolder(const std::string& folder);
    // The folder with no entries, where it could not be read.
    void SetUnreadableFolder(const std::string& folder);
    const std::string& Folder() const { return FFolder; }

    // Wildcard patterns ("*.txt") for the files; none, or "*", lets every file through.
    void SetNamePatterns(const QStringList& patterns);

    const TEntry& Entry(int row) const { return FEntries.at(static_cast<std::size_t>(row)); }
    // The row of the entry with these bytes as its name; -1 where there is none.
    int RowOf(const std::string& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool ReadEntries(const std::string& folder, std::vector<TEntry>& entries) const;
    bool PassesPatterns(const TEntry& entry) const;
    void Show(const std::string& folder, std::vector<TEntry> entries);

    const TNameCodec& FCodec;
    std::string FFolder;
    QStringList FPatterns;
    std::vector<TEntry> FAllEntries;  // before the patterns
    std::vector<TEntry> FEntries;
};

}  // namespace kalvento
