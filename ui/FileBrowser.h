#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QPushButton;
class QToolButton;
class QTreeView;

namespace kalvento {

class TFolderModel;
class TNameCodec;

// The browse dialog: Qt's own file dialog in its parts and its ways, over names that are bytes.
// It lists every file and folder whatever codeset their names are in, shows each name through
// the codec, and gives back the chosen file's bytes unchanged. (Qt's dialog spells names in
// UTF-8 alone and leaves out every other name.) A typed name that does not exist is taken as
// typed, and nothing is ever asked about an existing one; the checks of the action that uses
// the name report on it.
class TFileBrowser : public QDialog {
    Q_OBJECT

public:
    enum class TPurpose { Open, Save };

    TFileBrowser(QWidget* owner, TPurpose purpose, const TNameCodec& codec);
    ~TFileBrowser() override;

    // "All files (*)": a name shown in the list of types, and its patterns in parentheses.
    void SetNameFilter(const QString& filter);

    // Opens in the folder, or in the current folder where it is empty, with the name in the
    // name field and chosen in the list where it is there.
    void Start(const std::string& folder, const std::string& fileName);

    // Shows the folder's entries; false, staying where it was, when it cannot be read.
    bool GoTo(const std::string& folder);

    const std::string& Folder() const;
    // After OK: the chosen file's path.
    const std::string& ChosenPath() const { return FChosenPath; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateParts(TPurpose purpose);
    void AcceptName();
    void OpenEntry(const QModelIndex& index);
    void TakeCurrentEntry(const QModelIndex& current);
    void Choose(const std::string& path);
    void ShowFolder();
    void GoBack();
    void GoForward();
    // To the last folder of one history, noting the folder left in the other.
    void StepThroughHistory(std::vector<std::string>& from, std::vector<std::string>& to);
    void GoUp();

    const TNameCodec& FCodec;
    TFolderModel* FModel = nullptr;
    QComboBox* FLookIn = nullptr;
    QToolButton* FBack = nullptr;
    QToolButton* FForward = nullptr;
    QToolButton* FUp = nullptr;
    QListWidget* FPlaces = nullptr;
    QTreeView* FList = nullptr;
    QLineEdit* FNameField = nullptr;
    QComboBox* FTypes = nullptr;
    QPushButton* FAcceptButton = nullptr;
    std::vector<std::string> FBackHistory;
    std::vector<std::string> FForwardHistory;
    std::vector<std::string> FLookInFolders;  // the combo's entries, from the root down
    std::string FChosenPath;
};

}  // namespace kalvento
