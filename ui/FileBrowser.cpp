/*
 * An open or save dialog in the manner of Qt's own, which keeps every path as bytes and turns
 * names into text only through the codec, for showing them. TFolderModel holds the folder shown
 * and its entries. The detail tree and the list view both show that model and share one selection
 * model, so FList's selection is the selection whichever view is visible. Every move to another
 * folder sets the model's folder and then calls ShowFolder, which rebuilds the look-in chain, the
 * button states and the completion key, and selects the typed name again. The name field and the
 * selection update each other through SelectTypedName and TakeCurrentEntry, with FTakingEntry
 * breaking the loop between them; AcceptName decides between entering a folder, warning and
 * Choose, which keeps FChosenPath and closes the dialog.
 */
#include "ui/FileBrowser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ui/BytePath.h"
#include "ui/FolderModel.h"
#include "ui/NameText.h"

namespace kalvento {

namespace {

// Qt's own words for the dialog's parts, so that it speaks as Qt's dialog does, in Qt's
// translations.
QString DialogText(const char* text) {
    // The "QFileDialog" context lets Qt's loaded translations supply the text; a text with no
    // translation comes back unchanged.
    return QCoreApplication::translate("QFileDialog", text);
}

// The patterns of a filter: those in its last parentheses, else its words.
QStringList FilterPatterns(const QString& filter) {
    // "Images (*.png *.jpg)" gives "*.png" and "*.jpg". A filter that does not end in ')' is split
    // whole, so "*.txt *.csv" also works.
    const qsizetype open = filter.lastIndexOf(u'(');
    const QString patterns = open >= 0 && filter.endsWith(u')')
                                 ? filter.mid(open + 1, filter.size() - open - 2)
                                 : filter;
    return patterns.split(u' ', Qt::SkipEmptyParts);
}

// "~" and "~/…" typed in the field stand for the home folder, as in Qt's dialog.
std::string WithHomeFolder(const std::string& typed) {
    // Only "~" alone or "~/…" is expanded: "~/a" becomes HOME followed by "/a". "~user", and any
    // name typed while HOME is unset or empty, stay as typed.
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0' || typed.empty() || typed.front() != '~' ||
        (typed.size() > 1 && typed[1] != '/')) {
        return typed;
    }
    return home + typed.substr(1);
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon,
                            const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(icon, nullptr, parent));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    return button;
}

// An entry of the folder, whatever it is; a link to nothing counts, as the name is taken.
bool NameIsTaken(const std::string& path) {
    // lstat does not follow links, so a link that leads nowhere still counts as taken; stat would
    // fail on it, and MakeFolder would then try mkdir on a name that exists.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

void PrepareView(QAbstractItemView* view, QWidget* filterOwner) {
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the edit key and the explicit edit() calls start renaming; a click never does.
    view->setEditTriggers(QAbstractItemView::EditKeyPressed);
    view->setTextElideMode(Qt::ElideMiddle);  // the extension stays in sight
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The dialog's eventFilter receives each view's key presses, for its Enter and Backspace
    // handling.
    view->installEventFilter(filterOwner);
}

}  // namespace

TFileBrowser::TFileBrowser(QWidget* owner, TPurpose purpose, const TNameCodec& codec)
    : QDialog(owner), FPurpose(purpose), FCodec(codec), FModel(new TFolderModel(codec, this)) {
    setObjectName(QStringLiteral("FileBrowser"));
    setWindowTitle(DialogText(purpose == TPurpose::Open ? "Open" : "Save As"));
    setSizeGripEnabled(true);
    // CreateParts must come first, since CreateActions puts its Delete shortcuts on FList and
    // FListView.
    CreateParts(purpose);
    CreateActions();
    resize(640, 420);
}

TFileBrowser::~TFileBrowser() = default;

void TFileBrowser::CreateParts(TPurpose purpose) {
    auto* grid = new QGridLayout(this);

    auto* lookInLabel = new QLabel(DialogText("Look in:"), this);
    FLookIn = new QComboBox(this);
    FLookIn->setObjectName(QStringLiteral("lookInCombo"));
    FLookIn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lookInLabel->setBuddy(FLookIn);
    FBack = MakeToolButton(this, "backButton", QStyle::SP_ArrowBack, DialogText("Back"));
    FForward =
        MakeToolButton(this, "forwardButton", QStyle::SP_ArrowForward, DialogText("Forward"));
    FUp = MakeToolButton(this, "toParentButton", QStyle::SP_FileDialogToParent,
                         DialogText("Parent Directory"));
    FNewFolder = MakeToolButton(this, "newFolderButton", QStyle::SP_FileDialogNewFolder,
                                DialogText("Create New Folder"));
    FListMode = MakeToolButton(this, "listModeButton", QStyle::SP_FileDialogListView,
                               DialogText("List View"));
    FDetailMode = MakeToolButton(this, "detailModeButton", QStyle::SP_FileDialogDetailedView,
                                 DialogText("Detail View"));
    FListMode->setCheckable(true);
    FDetailMode->setCheckable(true);
    auto* lookInRow = new QHBoxLayout;
    lookInRow->addWidget(FLookIn);
    for (QToolButton* button : {FBack, FForward, FUp, FNewFolder, FListMode, FDetailMode}) {
        lookInRow->addWidget(button);
    }
    grid->addWidget(lookInLabel, 0, 0);
    grid->addLayout(lookInRow, 0, 1, 1, 2);

    // The places Qt's dialog offers: the whole computer and the home folder.
    FPlaces = new QListWidget(this);
    FPlaces->setObjectName(QStringLiteral("sidebar"));
    auto* computer =
        new QListWidgetItem(QFileIconProvider().icon(QFileIconProvider::Computer),
                            QCoreApplication::translate("QFileSystemModel", "Computer"), FPlaces);
    // Each place keeps its folder as bytes in Qt::UserRole, where goToPlace and ShowPlaces read it
    // back.
    computer->setData(Qt::UserRole, QByteArray("/"));
    // HOME is cleaned, as GoTo cleans every folder, so that ShowPlaces can match it to the folder
    // shown by a plain byte comparison.
    if (const char* home = std::getenv("HOME"); home != nullptr && IsAbsolutePath(home)) {
        const std::string clean = CleanPath(home);
        auto* homeItem = new QListWidgetItem(QFileIconProvider().icon(QFileIconProvider::Folder),
                                             FCodec.ToText(LastPart(clean)), FPlaces);
        homeItem->setData(Qt::UserRole, QByteArray::fromStdString(clean));
    }

    FList = new QTreeView(this);
    FList->setObjectName(QStringLiteral("treeView"));
    FList->setModel(FModel);
    FList->setRootIsDecorated(false);
    FList->setItemsExpandable(false);
    FList->setUniformRowHeights(true);
    FList->setAllColumnsShowFocus(true);
    PrepareView(FList, this);
    QHeaderView* header = FList->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(TFolderModel::NameColumn, QHeaderView::Stretch);
    // The size and the date whole, as the locale writes the widest of them.
    const QFontMetrics metrics(FList->font());
    // The margin leaves room for the header's padding and its sort mark.
    const int margin = 3 * FList->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, FList) +
                       FList->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, FList);
    const QLocale locale = QLocale::system();
    header->resizeSection(
        TFolderModel::SizeColumn,
        metrics.horizontalAdvance(locale.formattedDataSize(1000 * 1023)) + margin);
    header->resizeSection(
        TFolderModel::ModifiedColumn,
        metrics.horizontalAdvance(locale.toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)),
                                                  QLocale::ShortFormat)) +
            margin);
    header->setSortIndicator(TFolderModel::NameColumn, Qt::AscendingOrder);
    // Enabling sorting sorts the model at once by the name column, in the ascending order set on
    // the line above.
    FList->setSortingEnabled(true);

    FListView = new QListView(this);
    FListView->setObjectName(QStringLiteral("listView"));
    FListView->setModel(FModel);
    // The list view takes the tree's selection model, so a choice in either view is a choice in
    // FList; the rest of the dialog reads the selection from FList alone.
    FListView->setSelectionModel(FList->selectionModel());
    FListView->setViewMode(QListView::ListMode);
    FListView->setFlow(QListView::TopToBottom);
    FListView->setWrapping(true);
    FListView->setResizeMode(QListView::Adjust);
    FListView->setUniformItemSizes(true);
    PrepareView(FListView, this);

    FViews = new QStackedWidget(this);
    FViews->addWidget(FListView);
    FViews->addWidget(FList);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(FPlaces);
    splitter->addWidget(FViews);
    splitter->setStretchFactor(1, 1);
    // The places as wide as their names, whatever size the desktop's icons are.
    const int placesWidth =
        std::max(110, FPlaces->sizeHintForColumn(0) + 2 * FPlaces->frameWidth() + 4);
    // The view gets what the places leave of 600; the splitter scales both sizes to its real
    // width.
    splitter->setSizes({placesWidth, 600 - placesWidth});
    grid->addWidget(splitter, 1, 0, 1, 3);

    auto* nameLabel = new QLabel(DialogText("File &name:"), this);
    FNameField = new QLineEdit(this);
    FNameField->setObjectName(QStringLiteral("fileNameEdit"));
    nameLabel->setBuddy(FNameField);
    auto* typesLabel = new QLabel(DialogText("Files of type:"), this);
    FTypes = new QComboBox(this);
    FTypes->setObjectName(QStringLiteral("fileTypeCombo"));
    typesLabel->setBuddy(FTypes);
    grid->addWidget(nameLabel, 2, 0);
    grid->addWidget(FNameField, 2, 1);
    grid->addWidget(typesLabel, 3, 0);
    grid->addWidget(FTypes, 3, 1);

    // The names of the folder typed so far, offered as Qt's dialog offers them.
    FCompletions = new QStringListModel(this);
    FCompleter = new QCompleter(FCompletions, this);
    FCompleter->setObjectName(QStringLiteral("completer"));
    // Matching is case-sensitive, as names are compared as bytes and two names may differ only in
    // case.
    FCompleter->setCaseSensitivity(Qt::CaseSensitive);
    FCompleter->setCompletionMode(QCompleter::PopupCompletion);
    // setWidget attaches the completer without QLineEdit::setCompleter, so it shows nothing by
    // itself; Complete fills it and shows it on each edit.
    FCompleter->setWidget(FNameField);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    FAcceptButton = buttons->addButton(DialogText(purpose == TPurpose::Open ? "&Open" : "&Save"),
                                       QDialogButtonBox::AcceptRole);
    FAcceptButton->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    grid->addWidget(buttons, 2, 2, 2, 1);

    // The accept button alone answers: Enter in the name field reaches it as the default.
    connect(FAcceptButton, &QPushButton::clicked, this, &TFileBrowser::AcceptName);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(FList), static_cast<QAbstractItemView*>(FListView)}) {
        // Activating an entry enters a folder or accepts a file, through OpenEntry.
        connect(view, &QAbstractItemView::activated, this, &TFileBrowser::OpenEntry);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& position) { ShowContextMenu(view, position); });
    }
    // The shared selection model reports choices made in either view.
    connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { TakeCurrentEntry(FList->currentIndex()); });
    // textChanged also fires for setText from code, as in Start and TakeCurrentEntry, while
    // textEdited fires only for typing, so completions follow the user's typing alone.
    connect(FNameField, &QLineEdit::textChanged, this, &TFileBrowser::SelectTypedName);
    connect(FNameField, &QLineEdit::textEdited, this, &TFileBrowser::Complete);
    connect(FCompleter, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& completion) { FNameField->setText(completion); });
    // A click, or Enter on a place chosen with the keyboard.
    const auto goToPlace = [this](QListWidgetItem* item) {
        GoTo(item->data(Qt::UserRole).toByteArray().toStdString());
        // ShowPlaces runs again because a failed GoTo would leave the clicked place highlighted
        // though the folder did not change.
        ShowPlaces();  // also where the folder could not be opened
    };
    connect(FPlaces, &QListWidget::itemClicked, this, goToPlace);
    connect(FPlaces, &QListWidget::itemActivated, this, goToPlace);
    connect(FLookIn, &QComboBox::activated, this, [this](int index) {
        // FLookInFolders runs parallel to the combo's items, so an index holds the bytes of the
        // folder that item shows.
        if (index >= 0 && static_cast<std::size_t>(index) < FLookInFolders.size()) {
            GoTo(FLookInFolders[static_cast<std::size_t>(index)]);
        }
    });
    connect(FTypes, &QComboBox::currentTextChanged, this, [this](const QString& filter) {
        // New patterns change which entries the model lists, so the typed name is looked up again:
        // its row may have gone or appeared.
        FModel->SetNamePatterns(FilterPatterns(filter));
        SelectTypedName(FNameField->text());
    });
    connect(FModel, &TFolderModel::RenameFailed, this, &TFileBrowser::ShowRenameFailure);
    connect(FModel, &TFolderModel::Renamed, this, [this](const std::string& name) {
        // The model's rows may change with the new name, so the entry is found again by its name
        // and made current.
        if (const int row = FModel->RowOf(name); row >= 0) {
            FList->setCurrentIndex(FModel->index(row, TFolderModel::NameColumn));
        }
        UpdateAcceptButton();
    });
    connect(FBack, &QToolButton::clicked, this, &TFileBrowser::GoBack);
    connect(FForward, &QToolButton::clicked, this, &TFileBrowser::GoForward);
    connect(FUp, &QToolButton::clicked, this, &TFileBrowser::GoUp);
    connect(FNewFolder, &QToolButton::clicked, this, &TFileBrowser::MakeFolder);
    connect(FListMode, &QToolButton::clicked, this, [this] { SetDetailView(false); });
    connect(FDetailMode, &QToolButton::clicked, this, [this] { SetDetailView(true); });
    // The detail view is shown first.
    SetDetailView(true);
    FNameField->setFocus();
}

void TFileBrowser::CreateActions() {
    FRenameAction = new QAction(DialogText("&Rename"), this);
    FRenameAction->setObjectName(QStringLiteral("qt_rename_action"));
    connect(FRenameAction, &QAction::triggered, this, &TFileBrowser::RenameCurrent);
    FDeleteAction = new QAction(DialogText("&Delete"), this);
    FDeleteAction->setObjectName(QStringLiteral("qt_delete_action"));
    connect(FDeleteAction, &QAction::triggered, this, &TFileBrowser::DeleteCurrent);
    FShowHiddenAction = new QAction(DialogText("Show &hidden files"), this);
    FShowHiddenAction->setObjectName(QStringLiteral("qt_show_hidden_action"));
    FShowHiddenAction->setCheckable(true);
    // Clearing the completion key makes the next Complete read the folder again; the key records
    // whether a '.' was typed, not whether hidden files are shown.
    connect(FShowHiddenAction, &QAction::toggled, this, [this](bool show) {
        FModel->SetShowHidden(show);
        FCompletionFolder.clear();
        SelectTypedName(FNameField->text());
    });
    FNewFolderAction = new QAction(DialogText("&New Folder"), this);
    FNewFolderAction->setObjectName(QStringLiteral("qt_new_folder_action"));
    connect(FNewFolderAction, &QAction::triggered, this, &TFileBrowser::MakeFolder);

    // Qt's keys: Alt+Left and Alt+Right through the history, Ctrl+Up to the folder above,
    // Ctrl+Shift+H home, Delete in the list.
    const auto addKey = [this](const QKeySequence& key, void (TFileBrowser::*go)()) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, go);
        addAction(action);
    };
    addKey(QKeySequence::Back, &TFileBrowser::GoBack);
    addKey(QKeySequence::Forward, &TFileBrowser::GoForward);
    addKey(QKeySequence(Qt::CTRL | Qt::Key_Up), &TFileBrowser::GoUp);
    addKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), &TFileBrowser::GoHome);
    for (QWidget* view : {static_cast<QWidget*>(FList), static_cast<QWidget*>(FListView)}) {
        auto* remove =
            new QShortcut(QKeySequence::Delete, view, nullptr, nullptr, Qt::WidgetShortcut);
        connect(remove, &QShortcut::activated, this, &TFileBrowser::DeleteCurrent);
    }
}

QAbstractItemView* TFileBrowser::CurrentView() const {
    return FViews->currentWidget() == FList ? static_cast<QAbstractItemView*>(FList) : FListView;
}

void TFileBrowser::SetDetailView(bool detail) {
    // The focus is read before the switch, because the widget hidden by it loses the focus; the
    // other view gets it only if the old one had it.
    const bool hadFocus = CurrentView()->hasFocus();
    FViews->setCurrentWidget(detail ? static_cast<QWidget*>(FList) : FListView);
    FListMode->setChecked(!detail);
    FDetailMode->setChecked(detail);
    if (hadFocus) {
        CurrentView()->setFocus();
    }
}

void TFileBrowser::SetNameFilter(const QString& filter) {
    FTypes->clear();
    // Filters are separated by ";;", as for Qt's dialog. The first item added becomes current,
    // which fires currentTextChanged and hands its patterns to the model.
    FTypes->addItems(filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
}

void TFileBrowser::Start(const std::string& folder, const std::string& fileName) {
    // When the start folder cannot be read, the model is still set to it as unreadable, so the
    // dialog opens there empty. Neither history is touched.
    const std::string start = folder.empty() ? CurrentFolder() : folder;
    if (FModel->SetFolder(start) != 0) {
        FModel->SetUnreadableFolder(start);
    }
    ShowFolder();
    // setText fires textChanged, so SelectTypedName chooses the matching entry.
    FNameField->setText(FCodec.ToText(fileName));  // chooses the entry of that name
    FNameField->selectAll();
}

const std::string& TFileBrowser::Folder() const {
    return FModel->Folder();
}

bool TFileBrowser::GoTo(const std::string& folder) {
    const std::string previous = Folder();
    const std::string clean = CleanPath(folder);
    // A folder equal to the one shown after cleaning, such as "/a/b/" while "/a/b" is shown, adds
    // no history and reads nothing again, yet counts as reached.
    if (clean == previous) {
        return true;
    }
    if (const int error = FModel->SetFolder(clean); error != 0) {
        const QString shown = FCodec.ToText(clean);
        // ENOENT and ENOTDIR get Qt's "Directory not found" text; other errors, such as EACCES,
        // show the system's message with the folder's name.
        Warn(error == ENOENT || error == ENOTDIR
                 ? DialogText("%1\nDirectory not found.\nPlease verify the correct directory "
                              "name was given.")
                       .arg(shown)
                 : shown + u'\n' + FCodec.ToText(std::strerror(error)));
        return false;
    }
    // History grows only on success, and a new move empties the forward list.
    FBackHistory.push_back(previous);
    FForwardHistory.clear();
    ShowFolder();
    return true;
}

void TFileBrowser::GoBack() {
    StepThroughHistory(FBackHistory, FForwardHistory);
}

void TFileBrowser::GoForward() {
    StepThroughHistory(FForwardHistory, FBackHistory);
}

void TFileBrowser::StepThroughHistory(std::vector<std::string>& from,
                                      std::vector<std::string>& to) {
    if (from.empty()) {
        return;
    }
    const std::string folder = from.back();
    from.pop_back();  // also when it can no longer be read
    const std::string left = Folder();
    if (const int error = FModel->SetFolder(folder); error == 0) {
        // The folder left is recorded only when the step succeeds.
        to.push_back(left);
    } else {
        Warn(FCodec.ToText(folder) + u'\n' + FCodec.ToText(std::strerror(error)));
    }
    ShowFolder();
}

void TFileBrowser::GoUp() {
    // The parent of "/" is "/", which GoTo finds equal to the folder shown and ignores.
    GoTo(ParentFolder(Folder()));
}

void TFileBrowser::GoHome() {
    if (const char* home = std::getenv("HOME"); home != nullptr && IsAbsolutePath(home)) {
        GoTo(home);
    }
}

void TFileBrowser::ShowFolder() {
    FLookInFolders.clear();
    // The chain is built from the root down: "/a/b" gives "/", "/a" and "/a/b". A folder that is
    // not absolute lists only itself.
    for (std::string folder = Folder();; folder = ParentFolder(folder)) {
        FLookInFolders.insert(FLookInFolders.begin(), folder);
        if (folder == "/" || !IsAbsolutePath(folder)) {
            break;
        }
    }
    FLookIn->clear();
    const QIcon folderIcon = QFileIconProvider().icon(QFileIconProvider::Folder);
    for (const std::string& folder : FLookInFolders) {
        FLookIn->addItem(folderIcon, FCodec.ToText(folder));
    }
    // The last item is the folder shown.
    FLookIn->setCurrentIndex(FLookIn->count() - 1);
    FBack->setEnabled(!FBackHistory.empty());
    FForward->setEnabled(!FForwardHistory.empty());
    FUp->setEnabled(Folder() != "/");
    FNewFolder->setEnabled(FModel->FolderIsWritable());
    FList->scrollToTop();
    FListView->scrollToTop();
    // Entries may have changed even in a folder already cached, so the next completion reads the
    // folder again.
    FCompletionFolder.clear();
    ShowPlaces();
    SelectTypedName(FNameField->text());
}

void TFileBrowser::ShowPlaces() {
    // The place of the folder shown, and none where it is no place.
    for (int i = 0; i < FPlaces->count(); ++i) {
        if (FPlaces->item(i)->data(Qt::UserRole).toByteArray().toStdString() == Folder()) {
            FPlaces->setCurrentRow(i);
            return;
        }
    }
    FPlaces->setCurrentItem(nullptr);
    FPlaces->clearSelection();
}

std::string TFileBrowser::TypedPath() const {
    // Converts the field to bytes, expands "~", joins the result to the folder shown unless it is
    // absolute, then cleans it: "../x" typed in "/a/b" gives "/a/x".
    return CleanPath(JoinPath(Folder(), WithHomeFolder(FCodec.ToBytes(FNameField->text()))));
}

std::optional<std::string> TFileBrowser::SelectedPath() const {
    const QModelIndexList rows = FList->selectionModel()->selectedRows();
    if (!rows.isEmpty()) {
        // A selected row comes first, ahead of the typed name.
        return JoinPath(Folder(), FModel->Entry(rows.first().row()).Name);
    }
    if (!FNameField->text().isEmpty()) {
        return TypedPath();
    }
    // With nothing chosen or typed, saving falls back to the folder itself, which
    // UpdateAcceptButton then greys out.
    if (FPurpose == TPurpose::Save) {
        return Folder();
    }
    return std::nullopt;
}

void TFileBrowser::UpdateAcceptButton() {
    const std::optional<std::string> path = SelectedPath();
    bool enabled = path.has_value();
    bool opensFolder = false;
    if (!path) {
    } else if (FNameField->text() == u"..") {
        opensFolder = true;
    } else if (FPurpose == TPurpose::Open) {
        struct stat status {};
        // Opening needs an entry that exists; stat follows links, so a link to a folder counts as
        // a folder.
        enabled = ::stat(path->c_str(), &status) == 0;
        opensFolder = enabled && S_ISDIR(status.st_mode);
    } else if (IsFolder(*path)) {
        opensFolder = true;
        enabled = *path != Folder();  // nothing named yet
    }
    FAcceptButton->setEnabled(enabled);
    FAcceptButton->setText(
        DialogText(FPurpose == TPurpose::Open || opensFolder ? "&Open" : "&Save"));
}

void TFileBrowser::AcceptName() {
    if (FNameField->text() == u"..") {  // as in Qt's dialog: up one folder
        GoUp();
        FNameField->selectAll();
        return;
    }
    const std::optional<std::string> path = SelectedPath();
    if (!path) {
        return;
    }
    if (IsFolder(*path)) {
        // Into it. A name typed for the file to save stays, to be saved there.
        const bool typedIt = !FNameField->text().isEmpty() && TypedPath() == *path;
        if (GoTo(*path) && (FPurpose == TPurpose::Open || typedIt)) {
            FNameField->clear();
        }
        // The name is typed next; the greyed 開く would hand the focus on to キャンセル, where the
        // next Enter would cancel.
        FNameField->setFocus();
        return;
    }
    const QString name = FCodec.ToText(LastPart(*path));
    struct stat status {};
    // stat follows links, so a link that leads nowhere counts as missing.
    const bool exists = ::stat(path->c_str(), &status) == 0;
    if (FPurpose == TPurpose::Open) {
        if (!exists) {
            Warn(DialogText("%1\nFile not found.\nPlease verify the correct file name was given.")
                     .arg(name));
            return;
        }
    } else if (exists &&
               QMessageBox::warning(
                   this, windowTitle(),
                   DialogText("%1 already exists.\nDo you want to replace it?").arg(name),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    Choose(*path);
}

void TFileBrowser::OpenEntry(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    const TFolderModel::TEntry& entry = FModel->Entry(index.row());
    if (entry.IsFolder) {
        GoTo(JoinPath(Folder(), entry.Name));  // the name typed stays, as in Qt's dialog
        return;
    }
    // The file's row is selected so that SelectedPath, which prefers the selection, gives this
    // entry to AcceptName.
    FList->selectionModel()->select(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    AcceptName();
}

void TFileBrowser::TakeCurrentEntry(const QModelIndex& current) {
    // A file chosen in the list becomes the name, unless the name is being typed; a folder
    // leaves the name as it is, to be kept inside it.
    if (!FTakingEntry && current.isValid() &&
        FList->selectionModel()->isRowSelected(current.row(), {}) &&
        !FModel->Entry(current.row()).IsFolder && !FNameField->hasFocus()) {
        FTakingEntry = true;
        FNameField->setText(FModel->Entry(current.row()).Shown);
        FTakingEntry = false;
    }
    // The button follows every change of the selection, including a cleared one.
    UpdateAcceptButton();
}

void TFileBrowser::SelectTypedName(const QString& text) {
    // As in Qt's dialog, the entry of the name typed is chosen in the list, and while the name
    // is being typed, no other.
    if (!FTakingEntry) {
        const std::string typed = TypedPath();
        // A row is chosen only when the typed name lies directly in the folder shown: "sub/x" and
        // "/other/x" choose none, and neither does an empty field.
        const int row = !text.isEmpty() && ParentFolder(typed) == Folder()
                            ? FModel->RowOf(LastPart(typed))
                            : -1;
        FTakingEntry = true;
        if (row >= 0) {
            const QModelIndex index = FModel->index(row, TFolderModel::NameColumn);
            FList->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            CurrentView()->scrollTo(index);
        } else if (FNameField->hasFocus()) {
            FList->selectionModel()->clear();
        }
        FTakingEntry = false;
    }
    UpdateAcceptButton();
}

void TFileBrowser::Complete(const QString& typed) {
    // Without a slash, slash is -1, so the folder part is empty and the name part is the whole
    // text: "docs/re" gives "docs/" and "re", while "re" gives "" and "re".
    const qsizetype slash = typed.lastIndexOf(u'/');
    const QString folderPart = typed.left(slash + 1);
    const QString namePart = typed.mid(slash + 1);
    if (typed.isEmpty()) {
        FCompleter->popup()->hide();
        return;
    }
    const std::string folder =
        folderPart.isEmpty()
            ? Folder()
            : CleanPath(JoinPath(Folder(), WithHomeFolder(FCodec.ToBytes(folderPart))));
    // Hidden names once a '.' is typed, as the shell completes them.
    const bool hidden = namePart.startsWith(u'.');
    // The key joins the typed folder part, the resolved folder and the hidden flag with NUL bytes.
    // While it stays the same, typing more letters reuses the list read before; the folder part
    // belongs to the key because every completion starts with it.
    const std::string key =
        folderPart.toStdString() + '\0' + folder + (hidden ? std::string("\0.", 2) : std::string());
    if (key != FCompletionFolder) {
        FCompletionFolder = key;
        std::vector<TFolderModel::TEntry> entries;
        int error = 0;
        QStringList names;
        if (FModel->ReadEntries(folder, entries, error)) {
            for (const TFolderModel::TEntry& entry : entries) {
                // Entries are offered as the model would list them, plus hidden names once a '.'
                // is typed.
                if (FModel->IsListed(entry) || (hidden && entry.Name.front() == '.')) {
                    names << folderPart + entry.Shown;
                }
            }
        }
        names.sort();
        FCompletions->setStringList(names);
    }
    FCompleter->setCompletionPrefix(typed);
    // The popup hides when nothing matches, or when the only match is exactly what is typed.
    if (FCompleter->completionCount() == 0 ||
        (FCompleter->completionCount() == 1 && FCompleter->currentCompletion() == typed)) {
        FCompleter->popup()->hide();
    } else {
        FCompleter->complete();
    }
}

void TFileBrowser::ShowContextMenu(QAbstractItemView* view, const QPoint& position) {
    auto* menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("contextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Rename and Delete are offered only over an entry, and enabled only in a folder that can be
    // written.
    if (view->indexAt(position).isValid()) {
        FRenameAction->setEnabled(FModel->FolderIsWritable());
        FDeleteAction->setEnabled(FModel->FolderIsWritable());
        menu->addAction(FRenameAction);
        menu->addAction(FDeleteAction);
        menu->addSeparator();
    }
    // The check mark is matched to the model's state before the menu shows; the menu deletes
    // itself when it closes.
    FShowHiddenAction->setChecked(FModel->ShowsHidden());
    menu->addAction(FShowHiddenAction);
    FNewFolderAction->setEnabled(FNewFolder->isEnabled());
    menu->addAction(FNewFolderAction);
    menu->popup(view->viewport()->mapToGlobal(position));
}

void TFileBrowser::MakeFolder() {
    // "New Folder", else "New Folder2", "New Folder3"..., as Qt's dialog names them.
    const QString base = DialogText("New Folder");
    QString name = base;
    // NameIsTaken uses lstat, so a link that leads nowhere also pushes the count on. mkdir's 0777
    // is reduced by the process's umask.
    for (int suffix = 2; NameIsTaken(JoinPath(Folder(), FCodec.ToBytes(name))); ++suffix) {
        name = base + QString::number(suffix);
    }
    const std::string bytes = FCodec.ToBytes(name);
    if (::mkdir(JoinPath(Folder(), bytes).c_str(), 0777) != 0) {
        Warn(name + u'\n' + FCodec.ToText(std::strerror(errno)));
        return;
    }
    // Refresh gives the new folder a row; editing it at once lets the typed name rename it through
    // the model, which answers with Renamed or RenameFailed.
    FModel->Refresh();
    if (const int row = FModel->RowOf(bytes); row >= 0) {
        const QModelIndex index = FModel->index(row, TFolderModel::NameColumn);
        FList->setCurrentIndex(index);
        CurrentView()->setFocus();
        CurrentView()->edit(index);  // named at once, as the user types
    }
}

void TFileBrowser::RenameCurrent() {
    const QModelIndex current = FList->currentIndex();
    if (current.isValid()) {
        // The name column is edited even when the current index lies in another column.
        CurrentView()->edit(current.siblingAtColumn(TFolderModel::NameColumn));
    }
}

void TFileBrowser::DeleteCurrent() {
    const QModelIndexList rows = FList->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return;
    }
    // The entry is copied because Refresh, further down, changes the model's rows.
    const TFolderModel::TEntry entry = FModel->Entry(rows.first().row());
    const QString title = DialogText("Delete");
    const auto ask = [this, &title](const QString& question) {
        return QMessageBox::warning(this, title, question, QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    };
    // In a folder that cannot be written, an extra question comes first; both questions default to
    // No.
    if (!FModel->FolderIsWritable() &&
        !ask(DialogText("'%1' is write protected.\nDo you want to delete it anyway?")
                 .arg(entry.Shown))) {
        return;
    }
    if (!ask(DialogText("Are you sure you want to delete '%1'?").arg(entry.Shown))) {
        return;
    }
    // A folder goes only when it is empty, as in Qt's dialog; a link goes, not what it leads to.
    const std::string path = JoinPath(Folder(), entry.Name);
    // A link to a folder is removed with unlink, so what it leads to stays; rmdir fails on a
    // folder that is not empty.
    if (entry.IsFolder && !entry.IsLink) {
        if (::rmdir(path.c_str()) != 0) {
            Warn(DialogText("Could not delete directory."));
        }
    } else if (::unlink(path.c_str()) != 0) {
        Warn(entry.Shown + u'\n' + FCodec.ToText(std::strerror(errno)));
    }
    FModel->Refresh();
    // The deleted row may have held the selection, so the typed name is looked up again.
    SelectTypedName(FNameField->text());
}

void TFileBrowser::ShowRenameFailure(const QString& name, int error) {
    // The message is rich text, so the name is HTML-escaped; an error of 0 adds no system reason.
    QString text = QCoreApplication::translate(
                       "QFileSystemModel",
                       "<b>The name \"%1\" cannot be used.</b><p>Try using another name, with "
                       "fewer characters or no punctuation marks.")
                       .arg(name.toHtmlEscaped());
    if (error != 0) {
        text += QStringLiteral("<p>") + FCodec.ToText(std::strerror(error)).toHtmlEscaped();
    }
    QMessageBox::information(this,
                             QCoreApplication::translate("QFileSystemModel", "Invalid filename"),
                             text, QMessageBox::Ok);
}

void TFileBrowser::Warn(const QString& text) {
    QMessageBox::warning(this, windowTitle(), text);
}

void TFileBrowser::Choose(const std::string& path) {
    // FChosenPath is set before accept(), so the caller can read it once exec() returns.
    FChosenPath = path;
    accept();
}

bool TFileBrowser::eventFilter(QObject* watched, QEvent* event) {
    // A key that an entry's name editor lets through is the editor's, not the list's.
    if ((watched == FList || watched == FListView) && event->type() == QEvent::KeyPress &&
        QApplication::focusWidget() == watched) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys with modifiers pass on; KeypadModifier lets the keypad's Enter count.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                OpenEntry(CurrentView()->currentIndex());  // here, not also as the default
                // Returning true keeps the default button from also acting on Enter.
                return true;
            }
            if (key->key() == Qt::Key_Backspace) {
                // Backspace in a view goes up one folder, as in Qt's dialog.
                GoUp();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kalvento
