#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QAbstractItemView;
class QAction;
class QComboBox;
class QCompleter;
class QLineEdit;
class QListView;
class QListWidget;
class QModelIndex;
class QPushButton;
class QStackedWidget;
class QStringListModel;
class QToolButton;
class QTreeView;

namespace kalvento {

class TFolderModel;
class TNameCodec;

// The browse dialog: Qt's own file dialog in its parts and its ways, over names that are bytes.
// It lists every file and folder whatever codeset their names are in, shows each name through
// the codec, and gives back the chosen file's bytes unchanged. (Qt's dialog spells names in
// UTF-8 alone and leaves out every other name.) As in Qt's dialog, a folder chosen opens; the
// open dialog takes only a file that is there, the save dialog any name, asking before it
// takes an existing file's; the list sorts by any column, its menu shows hidden files, makes,
// renames and deletes entries when asked, and the name field completes what is typed.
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

    // Shows the folder's entries; where it cannot be read, says why and stays where it was.
    bool GoTo(const std::string& folder);

    const std::string& Folder() const;
    // After OK: the chosen file's path.
    const std::string& ChosenPath() const { return FChosenPath; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateParts(TPurpose purpose);
    void CreateActions();
    QAbstractItemView* CurrentView() const;
    void SetDetailView(bool detail);
    void AcceptName();
    void OpenEntry(const QModelIndex& index);
    void TakeCurrentEntry(const QModelIndex& current);
    void SelectTypedName(const QString& text);
    void UpdateAcceptButton();
    // What 開く or 保存 would take: the entry chosen in the list, else the name typed, else (to
    // save) the folder itself.
    std::optional<std::string> SelectedPath() const;
    std::string TypedPath() const;
    void Choose(const std::string& path);
    void ShowFolder();
    void ShowPlaces();
    void GoBack();
    void GoForward();
    // To the last folder of one history, noting the folder left in the other.
    void StepThroughHistory(std::vector<std::string>& from, std::vector<std::string>& to);
    void GoUp();
    void GoHome();
    void ShowContextMenu(QAbstractItemView* view, const QPoint& position);
    void MakeFolder();
    void RenameCurrent();
    void DeleteCurrent();
    void ShowRenameFailure(const QString& name, int error);
    void Complete(const QString& typed);
    void Warn(const QString& text);

    const TPurpose FPurpose;
    const TNameCodec& FCodec;
    TFolderModel* FModel = nullptr;
    QComboBox* FLookIn = nullptr;
    QToolButton* FBack = nullptr;
    QToolButton* FForward = nullptr;
    QToolButton* FUp = nullptr;
    QToolButton* FNewFolder = nullptr;
    QToolButton* FListMode = nullptr;
    QToolButton* FDetailMode = nullptr;
    QListWidget* FPlaces = nullptr;
    QStackedWidget* FViews = nullptr;
    QListView* FListView = nullptr;
    QTreeView* FList = nullptr;
    QLineEdit* FNameField = nullptr;
    QCompleter* FCompleter = nullptr;
    QStringListModel* FCompletions = nullptr;
    std::string FCompletionFolder;  // the folder whose names the completions are
    QComboBox* FTypes = nullptr;
    QPushButton* FAcceptButton = nullptr;
    QAction* FRenameAction = nullptr;
    QAction* FDeleteAction = nullptr;
    QAction* FShowHiddenAction = nullptr;
    QAction* FNewFolderAction = nullptr;
    bool FTakingEntry = false;  // the name field is being set from the list
    std::vector<std::string> FBackHistory;
    std::vector<std::string> FForwardHistory;
    std::vector<std::string> FLookInFolders;  // the combo's entries, from the root down
    std::string FChosenPath;
};

}  // namespace kalvento
