#include "ui/FileBrowser.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>

#include "ui/BytePath.h"
#include "ui/FolderModel.h"
#include "ui/NameText.h"

namespace kalvento {

namespace {

// Qt's own words for the dialog's parts, so that it speaks as Qt's dialog does, in Qt's
// translations.
QString DialogText(const char* text) {
    return QCoreApplication::translate("QFileDialog", text);
}

// The patterns of a filter: those in its last parentheses, else its words.
QStringList FilterPatterns(const QString& filter) {
    const qsizetype open = filter.lastIndexOf(u'(');
    const QString patterns = open >= 0 && filter.endsWith(u')')
                                 ? filter.mid(open + 1, filter.size() - open - 2)
                                 : filter;
    return patterns.split(u' ', Qt::SkipEmptyParts);
}

// "~" and "~/…" typed in the field stand for the home folder, as in Qt's dialog.
std::string WithHomeFolder(const std::string& typed) {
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

}  // namespace

TFileBrowser::TFileBrowser(QWidget* owner, TPurpose purpose, const TNameCodec& codec)
    : QDialog(owner), FCodec(codec), FModel(new TFolderModel(codec, this)) {
    setObjectName(QStringLiteral("FileBrowser"));
    setWindowTitle(DialogText(purpose == TPurpose::Open ? "Open" : "Save As"));
    setSizeGripEnabled(true);
    CreateParts(purpose);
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
    auto* lookInRow = new QHBoxLayout;
    lookInRow->addWidget(FLookIn);
    lookInRow->addWidget(FBack);
    lookInRow->addWidget(FForward);
    lookInRow->addWidget(FUp);
    grid->addWidget(lookInLabel, 0, 0);
    grid->addLayout(lookInRow, 0, 1, 1, 2);

    // The places Qt's dialog offers: the whole computer and the home folder.
    FPlaces = new QListWidget(this);
    FPlaces->setObjectName(QStringLiteral("sidebar"));
    auto* computer =
        new QListWidgetItem(QFileIconProvider().icon(QFileIconProvider::Computer),
                            QCoreApplication::translate("QFileSystemModel", "Computer"), FPlaces);
    computer->setData(Qt::UserRole, QByteArray("/"));
    if (const char* home = std::getenv("HOME"); home != nullptr && IsAbsolutePath(home)) {
        auto* homeItem = new QListWidgetItem(QFileIconProvider().icon(QFileIconProvider::Folder),
                                             FCodec.ToText(LastPart(CleanPath(home))), FPlaces);
        homeItem->setData(Qt::UserRole, QByteArray(home));
    }

    FList = new QTreeView(this);
    FList->setObjectName(QStringLiteral("treeView"));
    FList->setModel(FModel);
    FList->setRootIsDecorated(false);
    FList->setItemsExpandable(false);
    FList->setUniformRowHeights(true);
    FList->setAllColumnsShowFocus(true);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->header()->setStretchLastSection(false);
    FList->header()->setSectionResizeMode(TFolderModel::NameColumn, QHeaderView::Stretch);
    FList->installEventFilter(this);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(FPlaces);
    splitter->addWidget(FList);
    splitter->setStretchFactor(1, 1);
    // The places as wide as their names, whatever size the desktop's icons are.
    const int placesWidth =
        std::max(110, FPlaces->sizeHintForColumn(0) + 2 * FPlaces->frameWidth() + 4);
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
    connect(FList, &QAbstractItemView::activated, this, &TFileBrowser::OpenEntry);
    connect(FList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFileBrowser::TakeCurrentEntry);
    // A click, or Enter on a place chosen with the keyboard.
    const auto goToPlace = [this](QListWidgetItem* item) {
        GoTo(item->data(Qt::UserRole).toByteArray().toStdString());
    };
    connect(FPlaces, &QListWidget::itemClicked, this, goToPlace);
    connect(FPlaces, &QListWidget::itemActivated, this, goToPlace);
    connect(FLookIn, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < FLookInFolders.size()) {
            GoTo(FLookInFolders[static_cast<std::size_t>(index)]);
        }
    });
    connect(FTypes, &QComboBox::currentTextChanged, this,
            [this](const QString& filter) { FModel->SetNamePatterns(FilterPatterns(filter)); });
    connect(FBack, &QToolButton::clicked, this, &TFileBrowser::GoBack);
    connect(FForward, &QToolButton::clicked, this, &TFileBrowser::GoForward);
    connect(FUp, &QToolButton::clicked, this, &TFileBrowser::GoUp);
    FNameField->setFocus();
}

void TFileBrowser::SetNameFilter(const QString& filter) {
    FTypes->clear();
    FTypes->addItems(filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
}

void TFileBrowser::Start(const std::string& folder, const std::string& fileName) {
    const std::string start = folder.empty() ? CurrentFolder() : folder;
    if (!FModel->SetFolder(start)) {
        FModel->SetUnreadableFolder(start);
    }
    ShowFolder();
    if (const int row = FModel->RowOf(fileName); row >= 0) {
        FList->setCurrentIndex(FModel->index(row, TFolderModel::NameColumn));
    }
    FNameField->setText(FCodec.ToText(fileName));
    FNameField->selectAll();
}

const std::string& TFileBrowser::Folder() const {
    return FModel->Folder();
}

bool TFileBrowser::GoTo(const std::string& folder) {
    const std::string previous = Folder();
    const std::string clean = CleanPath(folder);
    if (clean == previous) {
        return true;
    }
    if (!FModel->SetFolder(clean)) {
        return false;
    }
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
    if (FModel->SetFolder(folder)) {
        to.push_back(left);
    }
    ShowFolder();
}

void TFileBrowser::GoUp() {
    GoTo(ParentFolder(Folder()));
}

void TFileBrowser::ShowFolder() {
    FLookInFolders.clear();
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
    FLookIn->setCurrentIndex(FLookIn->count() - 1);
    FBack->setEnabled(!FBackHistory.empty());
    FForward->setEnabled(!FForwardHistory.empty());
    FUp->setEnabled(Folder() != "/");
    FList->scrollToTop();
}

void TFileBrowser::AcceptName() {
    const QString typed = FNameField->text();
    if (typed.isEmpty()) {
        if (FList->selectionModel()->hasSelection()) {
            OpenEntry(FList->currentIndex());
        }
        return;
    }
    const std::string path = CleanPath(JoinPath(Folder(), WithHomeFolder(FCodec.ToBytes(typed))));
    if (IsFolder(path)) {
        if (GoTo(path)) {
            FNameField->clear();
        }
        return;
    }
    Choose(path);
}

void TFileBrowser::OpenEntry(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    const TFolderModel::TEntry& entry = FModel->Entry(index.row());
    const std::string path = JoinPath(Folder(), entry.Name);
    if (entry.IsFolder) {
        GoTo(path);
    } else {
        Choose(path);
    }
}

void TFileBrowser::TakeCurrentEntry(const QModelIndex& current) {
    // A file becomes the name; a folder leaves the name as it is, to be kept inside it.
    if (current.isValid() && !FModel->Entry(current.row()).IsFolder) {
        FNameField->setText(FModel->Entry(current.row()).Shown);
    }
}

void TFileBrowser::Choose(const std::string& path) {
    FChosenPath = path;
    accept();
}

bool TFileBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                OpenEntry(FList->currentIndex());  // here, not also as the default button
                return true;
            }
            if (key->key() == Qt::Key_Backspace) {
                GoUp();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kalvento
