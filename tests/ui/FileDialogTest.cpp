// The browse dialogs open in the folder of the name in the field, list every name in the
// locale's characters, and give back what is typed or chosen, byte for byte. Run again under a
// Shift-JIS locale.

#include <langinfo.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>

#include "tests/support/TempDir.h"
#include "tests/ui/WindowTestMain.h"
#include "ui/DialogStart.h"
#include "ui/FileBrowser.h"
#include "ui/FolderModel.h"
#include "ui/NameText.h"
#include "ui/SystemDesktop.h"

using namespace kalvento;
using kalvento::testing::ReadBytes;
using kalvento::testing::TTempDir;

namespace {

struct TSeen {
    QString Folder;
    QString FileName;
    QStringList MessageBoxes;  // any box of Qt's own that came up over the dialog
};

// Once the dialog is up and active, does what the user does in it; whatever happens there,
// nothing stays up to keep the test waiting.
void WhenTheDialogIsUp(std::function<void(TFileBrowser&)> use) {
    QTimer::singleShot(0, [use] {
        const auto closeAll = qScopeGuard([] {
            for (int i = 0; i < 4 && QApplication::activeModalWidget() != nullptr; ++i) {
                QApplication::activeModalWidget()->close();
            }
        });
        QTRY_VERIFY(qobject_cast<TFileBrowser*>(QApplication::activeModalWidget()) != nullptr);
        auto* dialog = qobject_cast<TFileBrowser*>(QApplication::activeModalWidget());
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        use(*dialog);
    });
}

QLineEdit* NameField(TFileBrowser& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QTreeView* List(TFileBrowser& dialog) {
    return dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
}

// The names the list shows, in its order.
QStringList ListedNames(TFileBrowser& dialog) {
    QStringList names;
    const QAbstractItemModel* model = List(dialog)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        names << model->index(row, TFolderModel::NameColumn).data().toString();
    }
    return names;
}

// The row that shows the name, chosen as a user chooses it: a click, or a double click.
void ClickEntry(TFileBrowser& dialog, const QString& shown, bool twice) {
    QTreeView* list = List(dialog);
    const int row = static_cast<int>(ListedNames(dialog).indexOf(shown));
    QVERIFY2(row >= 0, qPrintable(shown));
    const QPoint at =
        list->visualRect(list->model()->index(row, TFolderModel::NameColumn)).center();
    if (twice) {  // through the window, as the platform delivers it: press, release, press...
        QTest::mouseDClick(dialog.windowHandle(), Qt::LeftButton, {},
                           list->viewport()->mapTo(&dialog, at));
    } else {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
}

QPushButton* AcceptButton(TFileBrowser& dialog) {
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

QToolButton* ToolButton(TFileBrowser& dialog, const char* name) {
    return dialog.findChild<QToolButton*>(QLatin1String(name));
}

// Answers the boxes of Qt's own that come up over the dialog, in their order, with the buttons
// given (Yes, No, Ok), and notes their texts; a box beyond the answers is closed.
class TBoxAnswers : public QObject {
public:
    TBoxAnswers(QWidget& dialog, std::deque<QMessageBox::StandardButton> answers = {})
        : FDialog(dialog), FAnswers(std::move(answers)) {
        connect(&FWatch, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box == &FDialog || box->property("answered").toBool()) {
                return;
            }
            box->setProperty("answered", true);
            Texts << box->text();
            const QMessageBox::StandardButton answer =
                FAnswers.empty() ? QMessageBox::NoButton : FAnswers.front();
            if (!FAnswers.empty()) {
                FAnswers.pop_front();
            }
            if (QAbstractButton* button = box->button(answer)) {
                button->click();
            } else {
                box->reject();
            }
        });
        FWatch.start(10);
    }

    QStringList Texts;

private:
    QWidget& FDialog;
    std::deque<QMessageBox::StandardButton> FAnswers;
    QTimer FWatch;
};

void TypeName(TFileBrowser& dialog, const QString& name) {
    QLineEdit* field = NameField(dialog);
    field->setFocus();  // where the user types
    field->clear();
    field->insert(name);  // as an input method commits it: keyClicks takes Latin-1 alone
    QTest::keyClick(field, Qt::Key_Return);
}

// Once the dialog is up: notes where it opened and what its name field holds, types the name
// (unless null) and presses the key: Enter, or Escape to cancel.
void WhenTheDialogIsUp(TSeen& seen, const char* typed, Qt::Key key = Qt::Key_Return) {
    WhenTheDialogIsUp([&seen, typed, key](TFileBrowser& dialog) {
        QLineEdit* field = NameField(dialog);
        QVERIFY(field != nullptr);
        seen.Folder = BytesToText(dialog.Folder());
        seen.FileName = field->text();
        if (typed != nullptr) {
            field->setText(QString::fromUtf8(typed));
        }
        // A box of Qt's own would wait in its own event loop inside the key press: a timer
        // notes it and closes it.
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&seen, &dialog] {
            QWidget* box = QApplication::activeModalWidget();
            if (box != nullptr && box != &dialog) {
                seen.MessageBoxes << box->windowTitle();
                box->close();
            }
        });
        watcher.start(10);
        QTest::keyClick(field, key);
    });
}

// Names in the locale's codeset: 予定.txt and the folder フォルダ, in Shift-JIS where the locale is
// (予 ends in the byte of '\\'), and a name with a byte that is part of no character.
const bool Utf8Names = SystemNameCodec().IsUtf8();
const std::string Yotei = Utf8Names ? "予定.txt" : "\x97\x5C\x92\xE8.txt";
const std::string Folder = Utf8Names ? "フォルダ" : "\x83\x74\x83\x48\x83\x8B\x83\x5F";
const std::string Naka = Utf8Names ? "中.txt" : "\x92\x86.txt";
const std::string OddByte = "odd\xFF.txt";

}  // namespace

class FileDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir FRoot;
    QString FStartFolder;
    TSystemDesktop FDesktop;

private slots:
    void initTestCase() {
        QVERIFY(FRoot.isValid());
        QVERIFY(QDir(FRoot.path()).mkpath("data/deep"));
        QFile memo(FRoot.filePath("data/memo.txt"));
        QVERIFY(memo.open(QIODevice::WriteOnly));
        FStartFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(FRoot.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(FStartFolder); }

    // Run under a locale the build makes (tests/cli/MakeLocales.sh, with localedef from the
    // locales package): without it, the names below would be UTF-8 and prove nothing.
    void namesInTheLocalesCodeset() {
        if (const char* expected = std::getenv("KALVENTO_TEST_CODESET")) {
            QVERIFY2(QString::fromLatin1(::nl_langinfo(CODESET)) == QString::fromLatin1(expected),
                     qPrintable(QString("the codeset is %1, not %2: was the locale %3 made?")
                                    .arg(::nl_langinfo(CODESET), expected,
                                         qEnvironmentVariable("LC_ALL"))));
        }
    }

    void startFolderAndName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");    // below the root; "-": the dialog's default
        QTest::addColumn<QString>("fileName");  // "@" stands for the root
        QTest::newRow("empty") << ""
                               << "-"
                               << "";
        QTest::newRow("relative") << "data/memo.txt"
                                  << "data"
                                  << "memo.txt";
        QTest::newRow("relative, not there") << "data/new.txt"
                                             << "data"
                                             << "new.txt";
        QTest::newRow("dot parts") << "./data/deep/../memo.txt"
                                   << "data"
                                   << "memo.txt";
        QTest::newRow("a folder") << "data/deep"
                                  << "data/deep"
                                  << "";
        QTest::newRow("missing folder") << "data/gone/away/out.txt"
                                        << "data"
                                        << "@/data/gone/away/out.txt";
    }

    void startFolderAndName() {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, fileName);
        const TDialogStart start = DialogStartFor(name.toStdString(), FRoot.path().toStdString());
        QCOMPARE(start.Folder,
                 folder == "-" ? std::string() : QDir(FRoot.path()).filePath(folder).toStdString());
        QCOMPARE(start.FileName, QString(fileName).replace('@', FRoot.path()).toStdString());
    }

    void missingFolderFromTheRoot() {
        const TDialogStart start =
            DialogStartFor("/nonexistent/out.txt", FRoot.path().toStdString());
        QCOMPARE(start.Folder, std::string("/"));
        QCOMPARE(start.FileName, std::string("/nonexistent/out.txt"));
    }

    // Every name is listed, in the locale's characters, also one Qt's own dialog leaves out for
    // its codeset; the folders first.
    void listsEveryNameInTheLocalesCharacters() {
        const TTempDir dir;
        dir.Write(Yotei, "a\r\n");
        dir.Write(OddByte, "");
        dir.Write("plain.txt", "");
        std::filesystem::create_directory(dir.Path(Folder));
        QStringList listed;
        QString field;
        WhenTheDialogIsUp([&](TFileBrowser& dialog) {
            listed = ListedNames(dialog);
            field = NameField(dialog)->text();
            dialog.reject();
        });
        FDesktop.ChooseInputFile(nullptr, "All files (*)", BytesToText(dir.Path(Yotei)));
        QCOMPARE(listed.value(0), QStringLiteral("フォルダ"));
        listed.sort();
        QCOMPARE(listed,
                 (QStringList{QStringLiteral("odd") + QChar(0xDCFF) + QStringLiteral(".txt"),
                              "plain.txt", "フォルダ", "予定.txt"}));
        QCOMPARE(field, QStringLiteral("予定.txt"));
    }

    // However a file is chosen, the dialog gives back its bytes unchanged.
    void choosingGivesTheBytesBack_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");  // below the folder, in the locale's bytes
        QTest::newRow("the name it opened with, Enter") << "enter"
                                                        << "yotei";
        QTest::newRow("a double click") << "double click odd"
                                        << "odd";
        QTest::newRow("a click, then OK") << "click odd, ok"
                                          << "odd";
        QTest::newRow("into the folder, then a double click") << "into folder"
                                                              << "folder/naka";
        QTest::newRow("the folder typed, then the name") << "type folder"
                                                         << "folder/naka";
    }

    void choosingGivesTheBytesBack() {
        QFETCH(QString, how);
        QFETCH(QString, expected);
        const TTempDir dir;
        dir.Write(Yotei, "a\r\n");
        dir.Write(OddByte, "");
        std::filesystem::create_directory(dir.Path(Folder));
        dir.Write(Folder + "/" + Naka, "");
        const QString odd = BytesToText(OddByte);
        WhenTheDialogIsUp([&](TFileBrowser& dialog) {
            if (how == "enter") {
                QTest::keyClick(NameField(dialog), Qt::Key_Return);
            } else if (how == "double click odd") {
                ClickEntry(dialog, odd, true);
            } else if (how == "click odd, ok") {
                ClickEntry(dialog, odd, false);
                QCOMPARE(NameField(dialog)->text(), odd);
                QTest::keyClick(NameField(dialog), Qt::Key_Return);
            } else if (how == "into folder") {
                ClickEntry(dialog, QStringLiteral("フォルダ"), true);
                QCOMPARE(QByteArray::fromStdString(dialog.Folder()),
                         QByteArray::fromStdString(dir.Path(Folder)));
                ClickEntry(dialog, QStringLiteral("中.txt"), true);
            } else {
                TypeName(dialog, QStringLiteral("フォルダ"));
                QCOMPARE(dialog.Folder(), dir.Path(Folder));
                QCOMPARE(NameField(dialog)->text(), QString());
                TypeName(dialog, QStringLiteral("中.txt"));
            }
        });
        const QString chosen =
            FDesktop.ChooseInputFile(nullptr, "All files (*)", BytesToText(dir.Path(Yotei)));
        const std::map<QString, std::string> names{
            {"yotei", Yotei}, {"odd", OddByte}, {"folder/naka", Folder + "/" + Naka}};
        QCOMPARE(QByteArray::fromStdString(TextToBytes(chosen)),
                 QByteArray::fromStdString(dir.Path(names.at(expected))));
    }

    // Up, back and forward, the folders above in the address list, and Backspace in the list.
    void movingBetweenFolders() {
        QString afterUp, afterBack, afterForward, afterBackspace, atTheComputer, fromTheList;
        QStringList addresses;
        WhenTheDialogIsUp([&](TFileBrowser& dialog) {
            const auto button = [&dialog](const char* name) {
                return dialog.findChild<QToolButton*>(QLatin1String(name));
            };
            auto* lookIn = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
            for (int i = 0; i < lookIn->count(); ++i) {
                addresses << lookIn->itemText(i);
            }
            QTest::mouseClick(button("toParentButton"), Qt::LeftButton);
            afterUp = BytesToText(dialog.Folder());
            QTest::mouseClick(button("backButton"), Qt::LeftButton);
            afterBack = BytesToText(dialog.Folder());
            QTest::mouseClick(button("forwardButton"), Qt::LeftButton);
            afterForward = BytesToText(dialog.Folder());
            QVERIFY(!button("forwardButton")->isEnabled());
            List(dialog)->setFocus();
            QTest::keyClick(List(dialog), Qt::Key_Backspace);
            afterBackspace = BytesToText(dialog.Folder());
            QCOMPARE(lookIn->currentText(), FRoot.path());
            auto* places = dialog.findChild<QListWidget*>(QStringLiteral("sidebar"));
            QTest::mouseClick(places->viewport(), Qt::LeftButton, {},
                              places->visualItemRect(places->item(0)).center());
            atTheComputer = BytesToText(dialog.Folder());
            QTest::mouseClick(button("backButton"), Qt::LeftButton);  // where it was
            QTest::mouseClick(button("backButton"), Qt::LeftButton);  // in data again
            QTest::keyClick(lookIn, Qt::Key_Up);                      // one up the address list
            fromTheList = BytesToText(dialog.Folder());
            dialog.reject();
        });
        FDesktop.ChooseInputFile(nullptr, "All files (*)", "data/deep/x.txt");
        QCOMPARE(addresses.first(), QStringLiteral("/"));
        QCOMPARE(addresses.last(), FRoot.filePath("data/deep"));
        QCOMPARE(afterUp, FRoot.filePath("data"));
        QCOMPARE(afterBack, FRoot.filePath("data/deep"));
        QCOMPARE(afterForward, FRoot.filePath("data"));
        QCOMPARE(afterBackspace, FRoot.path());
        QCOMPARE(atTheComputer, QStringLiteral("/"));
        QCOMPARE(fromTheList, FRoot.path());
    }

    // A click on a column's title sorts by it, as Qt's file system model sorts, with the arrow
    // on that column; a second click reverses the order. The entry chosen stays chosen.
    void headersSortTheList() {
        const TTempDir dir;
        dir.Write("b.txt", "12345");
        dir.Write("c.csv", "1");
        dir.Write("a.txt", "123");
        std::filesystem::create_directory(dir.Path("z folder"));
        std::filesystem::create_directory(dir.Path("m folder"));
        TFileBrowser dialog(nullptr, TFileBrowser::TPurpose::Open, SystemNameCodec());
        dialog.SetNameFilter("All files (*)");
        dialog.Start(dir.Path(), "b.txt");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QHeaderView* header = List(dialog)->header();
        const auto clickTitle = [&](int column) {
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2));
        };
        QCOMPARE(ListedNames(dialog),
                 (QStringList{"m folder", "z folder", "a.txt", "b.txt", "c.csv"}));
        QVERIFY(header->isSortIndicatorShown());
        clickTitle(TFolderModel::NameColumn);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(ListedNames(dialog),
                 (QStringList{"c.csv", "b.txt", "a.txt", "z folder", "m folder"}));
        clickTitle(TFolderModel::SizeColumn);
        QCOMPARE(header->sortIndicatorSection(), int(TFolderModel::SizeColumn));
        const Qt::SortOrder first = header->sortIndicatorOrder();
        const QStringList bySize{"m folder", "z folder", "c.csv", "a.txt", "b.txt"};
        QStringList reversed = bySize;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(ListedNames(dialog), first == Qt::AscendingOrder ? bySize : reversed);
        clickTitle(TFolderModel::SizeColumn);
        QVERIFY(header->sortIndicatorOrder() != first);
        QCOMPARE(ListedNames(dialog), first == Qt::AscendingOrder ? reversed : bySize);
        clickTitle(TFolderModel::TypeColumn);
        QCOMPARE(header->sortIndicatorSection(), int(TFolderModel::TypeColumn));
        const QStringList byType = ListedNames(dialog);
        clickTitle(TFolderModel::TypeColumn);
        QStringList back = ListedNames(dialog);
        std::reverse(back.begin(), back.end());
        QCOMPARE(back, byType);
        // By type the CSV file and the text files stand apart, each kind by its name.
        QVERIFY(std::abs(byType.indexOf("a.txt") - byType.indexOf("b.txt")) == 1);
        std::filesystem::last_write_time(
            dir.Path("a.txt"),
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
        dialog.GoTo("/");
        dialog.GoTo(dir.Path());
        clickTitle(TFolderModel::ModifiedColumn);
        QCOMPARE(header->sortIndicatorSection(), int(TFolderModel::ModifiedColumn));
        const QStringList byDate = ListedNames(dialog);
        QCOMPARE(
            header->sortIndicatorOrder() == Qt::AscendingOrder ? byDate.first() : byDate.last(),
            QStringLiteral("a.txt"));
        // What was chosen stays chosen through the sorting.
        QCOMPARE(List(dialog)->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(List(dialog)->selectionModel()->selectedRows().first().data().toString(),
                 QStringLiteral("b.txt"));
    }

    // The list's menu, as Qt's: 名前の変更 and 削除 on an entry, 隠しファイルの表示 and
    // 新しいフォルダ everywhere. A new folder is made at once and named as the user types; a
    // rename never replaces another entry; 削除 asks first, and a folder goes only when empty.
    void contextMenuActsOnlyWhenAsked() {
        const TTempDir dir;
        dir.Write("memo.txt", "keep");
        dir.Write("other.txt", "");
        dir.Write(".hidden", "");
        TFileBrowser dialog(nullptr, TFileBrowser::TPurpose::Save, SystemNameCodec());
        dialog.SetNameFilter("All files (*)");
        dialog.Start(dir.Path(), "memo.txt");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        TBoxAnswers boxes(dialog, {QMessageBox::Ok, QMessageBox::No, QMessageBox::Yes});
        QTreeView* list = List(dialog);
        const auto menuAt = [&](const QString& shown) {
            const int row = static_cast<int>(ListedNames(dialog).indexOf(shown));
            const QPoint at = row >= 0 ? list->visualRect(list->model()->index(row, 0)).center()
                                       : QPoint(5, list->viewport()->height() - 5);
            QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    list->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(list->viewport(), &event);
            QMenu* menu = nullptr;
            [&] {
                QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
            }();
            return menu;
        };
        const auto entries = [](QMenu* menu) {
            QStringList texts;
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    texts << action->text();
                }
            }
            return texts;
        };
        const auto choose = [&](QMenu* menu, const QString& text) {
            for (QAction* action : menu->actions()) {
                if (action->text() == text) {
                    menu->close();
                    action->trigger();
                    return;
                }
            }
            QFAIL(qPrintable(text));
        };
        QMenu* menu = menuAt("memo.txt");
        QCOMPARE(entries(menu), (QStringList{"名前の変更(&R)", "削除(&D)", "隠しファイルの表示(&H)",
                                             "新しいフォルダ(&N)"}));
        choose(menu, "隠しファイルの表示(&H)");
        QVERIFY(ListedNames(dialog).contains(".hidden"));
        menu = menuAt(QString());
        QCOMPARE(entries(menu), (QStringList{"隠しファイルの表示(&H)", "新しいフォルダ(&N)"}));
        choose(menu, "隠しファイルの表示(&H)");
        QVERIFY(!ListedNames(dialog).contains(".hidden"));

        // A new folder from the tool bar, named in the list as it is made.
        QTest::mouseClick(ToolButton(dialog, "newFolderButton"), Qt::LeftButton);
        const std::string made = TextToBytes(QStringLiteral("新しいフォルダ"));
        QVERIFY(std::filesystem::is_directory(dir.Path(made)));
        QLineEdit* editor = nullptr;
        const auto nameEditor = [&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor != nullptr && editor != NameField(dialog);
        };
        QTRY_VERIFY(nameEditor());
        QCOMPARE(editor->text(), QStringLiteral("新しいフォルダ"));
        editor->selectAll();
        editor->insert(QStringLiteral("保管"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(ListedNames(dialog).contains(QStringLiteral("保管")));
        // The offscreen platform lets the window go inactive with the editor that had the focus.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(std::filesystem::is_directory(dir.Path(TextToBytes(QStringLiteral("保管")))));
        QVERIFY(!std::filesystem::exists(dir.Path(made)));
        QTest::mouseClick(ToolButton(dialog, "newFolderButton"), Qt::LeftButton);
        QTRY_VERIFY(nameEditor());
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(std::filesystem::is_directory(dir.Path(made)));
        QTest::mouseClick(ToolButton(dialog, "newFolderButton"), Qt::LeftButton);
        QVERIFY(std::filesystem::is_directory(dir.Path(made + "2")));
        QTRY_VERIFY(nameEditor());
        QTest::keyClick(editor, Qt::Key_Escape);

        // Renamed onto another entry's name: refused, with Qt's box, and both files kept.
        choose(menuAt("other.txt"), "名前の変更(&R)");
        QTRY_VERIFY(nameEditor());
        editor->selectAll();
        editor->insert("memo.txt");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(boxes.Texts.size(), 1);
        QVERIFY(boxes.Texts[0].contains("memo.txt"));
        QCOMPARE(ReadBytes(dir.Path("memo.txt")), std::string("keep"));
        QVERIFY(std::filesystem::exists(dir.Path("other.txt")));

        // 削除 asks first: No keeps the file, Yes removes it.
        choose(menuAt("other.txt"), "削除(&D)");
        QTRY_COMPARE(boxes.Texts.size(), 2);
        QCOMPARE(boxes.Texts[1], QStringLiteral("'other.txt' を本当に削除しますか?"));
        QVERIFY(std::filesystem::exists(dir.Path("other.txt")));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);  // the Delete key, as in Qt's dialog
        QTRY_COMPARE(boxes.Texts.size(), 3);
        QTRY_VERIFY(!std::filesystem::exists(dir.Path("other.txt")));
        QVERIFY(!ListedNames(dialog).contains("other.txt"));
        QCOMPARE(std::filesystem::exists(dir.Path("memo.txt")), true);
        dialog.reject();
    }

    // The tool bar's list and detail buttons show the same entries, and the same one chosen.
    void listAndDetailViews() {
        TFileBrowser dialog(nullptr, TFileBrowser::TPurpose::Open, SystemNameCodec());
        dialog.SetNameFilter("All files (*)");
        dialog.Start(FRoot.filePath("data").toStdString(), "memo.txt");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* listView = dialog.findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(List(dialog)->isVisible() && !listView->isVisible());
        QTest::mouseClick(ToolButton(dialog, "listModeButton"), Qt::LeftButton);
        QVERIFY(listView->isVisible() && !List(dialog)->isVisible());
        QVERIFY(ToolButton(dialog, "listModeButton")->isChecked());
        QVERIFY(!ToolButton(dialog, "detailModeButton")->isChecked());
        QCOMPARE(listView->currentIndex().data().toString(), QStringLiteral("memo.txt"));
        QCOMPARE(listView->selectionModel()->selectedRows().size(), 1);
        QTest::mouseClick(ToolButton(dialog, "detailModeButton"), Qt::LeftButton);
        QVERIFY(List(dialog)->isVisible() && !listView->isVisible());
        QCOMPARE(ToolButton(dialog, "newFolderButton")->toolTip(),
                 QStringLiteral("新しいフォルダの作成"));
    }

    // Typed in the name field, the beginning of a name pops up the names it may be, in the
    // folder shown or in the folder typed before it.
    void namesCompleteAsTheyAreTyped() {
        const TTempDir dir;
        dir.Write("memo.txt", "");
        dir.Write("memo2.txt", "");
        dir.Write(Yotei, "");
        std::filesystem::create_directory(dir.Path("mail"));
        dir.Write("mail/message.txt", "");
        TFileBrowser dialog(nullptr, TFileBrowser::TPurpose::Open, SystemNameCodec());
        dialog.SetNameFilter("All files (*)");
        dialog.Start(dir.Path(), {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* completer = dialog.findChild<QCompleter*>(QStringLiteral("completer"));
        QLineEdit* field = NameField(dialog);
        field->setFocus();
        const auto offered = [&] {
            QStringList names;
            for (int i = 0; completer->setCurrentRow(i); ++i) {
                names << completer->currentCompletion();
            }
            return names;
        };
        QTest::keyClicks(field, "me");
        QTRY_VERIFY(completer->popup()->isVisible());
        QCOMPARE(offered(), (QStringList{"memo.txt", "memo2.txt"}));
        field->clear();
        QTest::keyClicks(field, "mail/m");
        QTRY_VERIFY(completer->popup()->isVisible());
        QCOMPARE(offered(), QStringList{"mail/message.txt"});
        field->clear();
        field->insert(QStringLiteral("予"));  // as an input method commits it
        emit field->textEdited(field->text());
        QTRY_VERIFY(completer->popup()->isVisible());
        QCOMPARE(offered(), QStringList{QStringLiteral("予定.txt")});
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("予定.txt"));
        QVERIFY(AcceptButton(dialog)->isEnabled());
        field->clear();
        QTest::keyClicks(field, "x");
        QVERIFY(!completer->popup()->isVisible());
    }

    // Alt+Left and Alt+Right go back and forward, from the list as from the name field.
    void backAndForwardKeys() {
        TFileBrowser dialog(nullptr, TFileBrowser::TPurpose::Open, SystemNameCodec());
        dialog.SetNameFilter("All files (*)");
        dialog.Start(FRoot.filePath("data").toStdString(), {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.GoTo(FRoot.filePath("data/deep").toStdString());
        List(dialog)->setFocus();
        QTest::keyClick(List(dialog), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(BytesToText(dialog.Folder()), FRoot.filePath("data"));
        NameField(dialog)->setFocus();
        QTest::keyClick(NameField(dialog), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(BytesToText(dialog.Folder()), FRoot.filePath("data/deep"));
        QTest::keyClick(NameField(dialog), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(BytesToText(dialog.Folder()), FRoot.filePath("data"));
    }

    // A link shows a link's mark, and one that leads nowhere is not listed; a long name keeps
    // its end in sight; the date is shown whole; the place of the folder shown is marked.
    void smallThingsAsQtShowsThem() {
        const TTempDir dir;
        dir.Write("target.txt", "");
        std::filesystem::create_symlink(dir.Path("target.txt"), dir.Path("link.txt"));
        std::filesystem::create_symlink(dir.Path("nowhere.txt"), dir.Path("dangling.txt"));
        const QString longName = QString(60, u'x') + ".txt";
        dir.Write(longName.toStdString(), "");
        TFileBrowser dialog(nullptr, TFileBrowser::TPurpose::Open, SystemNameCodec());
        dialog.SetNameFilter("All files (*)");
        dialog.Start(dir.Path(), {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTreeView* list = List(dialog);
        QCOMPARE(ListedNames(dialog), (QStringList{"link.txt", "target.txt", longName}));
        const auto icon = [&](int row) {
            return list->model()
                ->index(row, 0)
                .data(Qt::DecorationRole)
                .value<QIcon>()
                .pixmap(16)
                .toImage();
        };
        QVERIFY(icon(0) != icon(1));
        QCOMPARE(icon(1), icon(2));
        QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
        const QModelIndex date = list->model()->index(1, TFolderModel::ModifiedColumn);
        QVERIFY(QFontMetrics(list->font()).horizontalAdvance(date.data().toString()) <
                list->header()->sectionSize(TFolderModel::ModifiedColumn) - 6);
        QCOMPARE(date.data().toString(),
                 QLocale::system().toString(
                     QFileInfo(QString::fromStdString(dir.Path("target.txt"))).lastModified(),
                     QLocale::ShortFormat));
        auto* places = dialog.findChild<QListWidget*>(QStringLiteral("sidebar"));
        QVERIFY(places->selectedItems().isEmpty());
        dialog.GoTo("/");
        QCOMPARE(places->selectedItems(), QList<QListWidgetItem*>{places->item(0)});
        QTest::mouseClick(ToolButton(dialog, "backButton"), Qt::LeftButton);
        QVERIFY(places->selectedItems().isEmpty());
    }

    // A folder that cannot be opened says why and the dialog stays where it was; one that can
    // be read but not searched lists its names without sizes or dates it does not know. Run
    // again as another user where it runs as root, whom no permission stops.
    void foldersThatCannotBeRead() {
        if (::geteuid() == 0) {
            const QTemporaryDir home;
            QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadOther |
                                                   QFile::WriteOther | QFile::ExeOther);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("HOME", home.path());
            environment.insert("TMPDIR", home.path());
            environment.remove("XDG_RUNTIME_DIR");
            QProcess run;
            run.setProcessEnvironment(environment);
            run.setProcessChannelMode(QProcess::ForwardedChannels);
            run.start("setpriv",
                      {"--reuid=65534", "--regid=65534", "--clear-groups",
                       QCoreApplication::applicationFilePath(), "foldersThatCannotBeRead"});
            QVERIFY(run.waitForFinished(60000));
            QCOMPARE(run.exitStatus(), QProcess::NormalExit);
            QCOMPARE(run.exitCode(), 0);
            return;
        }
        const TTempDir dir;
        std::filesystem::create_directory(dir.Path("closed"));
        std::filesystem::create_directory(dir.Path("unsearchable"));
        dir.Write("unsearchable/inside.txt", "12345");
        std::filesystem::create_directory(dir.Path("unsearchable/sub"));
        std::filesystem::permissions(dir.Path("closed"), std::filesystem::perms::none);
        std::filesystem::permissions(dir.Path("unsearchable"), std::filesystem::perms::owner_read);
        const auto reopen = qScopeGuard([&] {
            std::filesystem::permissions(dir.Path("closed"), std::filesystem::perms::owner_all);
            std::filesystem::permissions(dir.Path("unsearchable"),
                                         std::filesystem::perms::owner_all);
        });
        TFileBrowser dialog(nullptr, TFileBrowser::TPurpose::Open, SystemNameCodec());
        dialog.SetNameFilter("All files (*)");
        dialog.Start(dir.Path(), {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        TBoxAnswers boxes(dialog);
        ClickEntry(dialog, "closed", true);
        QTRY_COMPARE(boxes.Texts.size(), 1);
        QCOMPARE(boxes.Texts[0],
                 BytesToText(dir.Path("closed")) + "\n" + BytesToText(std::strerror(EACCES)));
        QCOMPARE(dialog.Folder(), dir.Path());
        ClickEntry(dialog, "unsearchable", true);
        QCOMPARE(dialog.Folder(), dir.Path("unsearchable"));
        QCOMPARE(ListedNames(dialog), (QStringList{"sub", "inside.txt"}));
        const QAbstractItemModel* model = List(dialog)->model();
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(model->index(row, TFolderModel::SizeColumn).data().toString(), QString());
            QCOMPARE(model->index(row, TFolderModel::ModifiedColumn).data().toString(), QString());
        }
        QCOMPARE(boxes.Texts.size(), 1);
    }

    // The list of types filters the files by its patterns, and never the folders.
    void typesFilterTheFiles() {
        TFileBrowser dialog(nullptr, TFileBrowser::TPurpose::Open, SystemNameCodec());
        dialog.SetNameFilter("Text (*.txt *.TXT);;All files (*)");
        dialog.Start(FRoot.filePath("data").toStdString(), {});
        QCOMPARE(ListedNames(dialog), (QStringList{"deep", "memo.txt"}));
        QVERIFY(QFile(FRoot.filePath("data/notes.md")).open(QIODevice::WriteOnly));
        dialog.GoTo(FRoot.path().toStdString());
        dialog.GoTo(FRoot.filePath("data").toStdString());
        QCOMPARE(ListedNames(dialog), (QStringList{"deep", "memo.txt"}));
        dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->setCurrentIndex(1);
        QCOMPARE(ListedNames(dialog), (QStringList{"deep", "memo.txt", "notes.md"}));
        QFile::remove(FRoot.filePath("data/notes.md"));
    }

    void openDialogStartsInTheNamesFolder() {
        TSeen seen;
        WhenTheDialogIsUp(seen, nullptr);
        const QString chosen = FDesktop.ChooseInputFile(nullptr, "All files (*)", "data/memo.txt");
        QCOMPARE(seen.Folder, FRoot.filePath("data"));
        QCOMPARE(seen.FileName, QStringLiteral("memo.txt"));
        QCOMPARE(chosen, FRoot.filePath("data/memo.txt"));
    }

    // The open dialog takes a file that is there and nothing else: 開く is greyed for a name of
    // no file, and where the file went meanwhile Qt's warning says so and the dialog stays.
    void openDialogTakesOnlyAFileThatIsThere() {
        const TTempDir dir;
        dir.Write("memo.txt", "");
        std::filesystem::create_directory(dir.Path("sub"));
        QStringList warnings;
        bool greyedForATypo = false, stayedAfterEnter = false, greyedInTheFolder = false;
        WhenTheDialogIsUp([&](TFileBrowser& dialog) {
            TBoxAnswers boxes(dialog);
            QVERIFY(AcceptButton(dialog)->isEnabled());
            TypeName(dialog, "memo.text");
            greyedForATypo = !AcceptButton(dialog)->isEnabled();
            stayedAfterEnter = dialog.isVisible() && dialog.result() == QDialog::Rejected;
            // Into a folder by a double click: the old name stays, naming no file there.
            NameField(dialog)->setText("memo.txt");
            ClickEntry(dialog, "sub", true);
            QCOMPARE(dialog.Folder(), dir.Path("sub"));
            QCOMPARE(NameField(dialog)->text(), QStringLiteral("memo.txt"));
            greyedInTheFolder = !AcceptButton(dialog)->isEnabled();
            dir.Write("sub/memo.txt", "");
            NameField(dialog)->setText("memo.txt ");
            NameField(dialog)->backspace();  // typed again: the file is there now
            QVERIFY(AcceptButton(dialog)->isEnabled());
            std::filesystem::remove(dir.Path("sub/memo.txt"));
            QTest::mouseClick(AcceptButton(dialog), Qt::LeftButton);
            QTRY_COMPARE(boxes.Texts.size(), 1);
            QVERIFY(dialog.isVisible());
            warnings = boxes.Texts;
            dialog.reject();
        });
        FDesktop.ChooseInputFile(nullptr, "All files (*)", BytesToText(dir.Path("memo.txt")));
        QVERIFY(greyedForATypo);
        QVERIFY(stayedAfterEnter);
        QVERIFY(greyedInTheFolder);
        QCOMPARE(warnings, QStringList{QStringLiteral(
                               "memo.txt\nファイルが見つかりません。\n正しいファイル名が入力"
                               "されているかを確認してください。")});
    }

    // A folder chosen in the list and 開く, or Enter, goes into it in both dialogs. The open
    // dialog's name is cleared there; the save dialog's stays, to be saved in that folder.
    void aChosenFolderOpens_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }

    void aChosenFolderOpens() {
        QFETCH(bool, save);
        const TTempDir dir;
        dir.Write(Yotei, "");
        std::filesystem::create_directory(dir.Path(Folder));
        dir.Write(Folder + "/" + Naka, "");
        QString nameInTheFolder;
        QString acceptText;
        WhenTheDialogIsUp([&](TFileBrowser& dialog) {
            ClickEntry(dialog, QStringLiteral("フォルダ"), false);
            acceptText = AcceptButton(dialog)->text();
            QTest::mouseClick(AcceptButton(dialog), Qt::LeftButton);
            QCOMPARE(QByteArray::fromStdString(dialog.Folder()),
                     QByteArray::fromStdString(dir.Path(Folder)));
            QVERIFY(dialog.isVisible());
            QCOMPARE(QApplication::focusWidget(), NameField(dialog));  // not キャンセル
            nameInTheFolder = NameField(dialog)->text();
            if (!save) {
                TypeName(dialog, QStringLiteral("中.txt"));
            } else {
                QTest::keyClick(NameField(dialog), Qt::Key_Return);
            }
        });
        const QString start = BytesToText(dir.Path(Yotei));
        const QString chosen =
            save ? FDesktop.ChooseOutputFile(nullptr, "変換後ファイル名", "All files (*)", start)
                 : FDesktop.ChooseInputFile(nullptr, "All files (*)", start);
        QCOMPARE(acceptText, QStringLiteral("開く(&O)"));
        QCOMPARE(nameInTheFolder, save ? QStringLiteral("予定.txt") : QString());
        QCOMPARE(QByteArray::fromStdString(TextToBytes(chosen)),
                 QByteArray::fromStdString(dir.Path(Folder + "/" + (save ? Yotei : Naka))));
    }

    // The save dialog takes a new name; an existing file's only once the user says yes to
    // Qt's question.
    void saveDialogAsksBeforeTakingAnExistingFile() {
        const TTempDir dir;
        dir.Write("old.txt", "keep");
        QStringList questions;
        QString stillOpenOn;
        WhenTheDialogIsUp([&](TFileBrowser& dialog) {
            TBoxAnswers boxes(dialog, {QMessageBox::No, QMessageBox::Yes});
            TypeName(dialog, "old.txt");
            QTRY_COMPARE(boxes.Texts.size(), 1);
            QVERIFY(dialog.isVisible());
            stillOpenOn = NameField(dialog)->text();
            TypeName(dialog, "old.txt");
            QTRY_COMPARE(boxes.Texts.size(), 2);
            questions = boxes.Texts;
        });
        const QString chosen = FDesktop.ChooseOutputFile(
            nullptr, "変換後ファイル名", "All files (*)", BytesToText(dir.Path("new.txt")));
        QCOMPARE(stillOpenOn, QStringLiteral("old.txt"));
        QCOMPARE(questions.value(0), QStringLiteral("old.txt は既に存在します。\n置き換えますか?"));
        QCOMPARE(chosen, BytesToText(dir.Path("old.txt")));
        QCOMPARE(ReadBytes(dir.Path("old.txt")), std::string("keep"));
        TSeen seen;
        WhenTheDialogIsUp(seen, "brand new.txt");
        QCOMPARE(FDesktop.ChooseOutputFile(nullptr, "変換後ファイル名", "All files (*)",
                                           BytesToText(dir.Path("new.txt"))),
                 BytesToText(dir.Path("brand new.txt")));
        QCOMPARE(seen.MessageBoxes, QStringList{});
    }

    void saveDialogKeepsANameInAMissingFolderWhole() {
        TSeen seen;
        WhenTheDialogIsUp(seen, nullptr);
        const QString chosen = FDesktop.ChooseOutputFile(nullptr, "変換後ファイル名",
                                                         "All files (*)", "/nonexistent/out.txt");
        QCOMPARE(seen.Folder, QStringLiteral("/"));
        QCOMPARE(seen.FileName, QStringLiteral("/nonexistent/out.txt"));
        QCOMPARE(chosen, QStringLiteral("/nonexistent/out.txt"));
    }

    // Cancelled, a dialog gives back the name it began with; accepted, the typed one.
    void cancelAndAcceptBothDialogs() {
        TSeen cancelled;
        WhenTheDialogIsUp(cancelled, "other.txt", Qt::Key_Escape);
        QCOMPARE(FDesktop.ChooseInputFile(nullptr, "All files (*)", "data/memo.txt"),
                 QStringLiteral("data/memo.txt"));
        TSeen accepted;
        WhenTheDialogIsUp(accepted, "out.txt");
        QCOMPARE(FDesktop.ChooseOutputFile(nullptr, "変換後ファイル名", "All files (*)",
                                           "data/memo.txt"),
                 FRoot.filePath("data/out.txt"));
        QCOMPARE(cancelled.FileName, QStringLiteral("memo.txt"));
    }

    // The program writes nothing but its output: the same dialogs, in a run of this test
    // program whose home and configuration folders start empty, leave them empty.
    void dialogsStoreNothing() {
        const QTemporaryDir home;
        const QTemporaryDir config;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", config.path());
        for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            environment.remove(name);  // all under the home folder
        }
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(), {"cancelAndAcceptBothDialogs"});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(Entries(home.path()), QStringList{});
        QCOMPARE(Entries(config.path()), QStringList{});
    }

private:
    static QStringList Entries(const QString& folder) {
        QStringList found;
        QDirIterator entries(folder,
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            found << entries.next();
        }
        return found;
    }
};

KALVENTO_WINDOW_TEST_MAIN(FileDialogTest)
#include "FileDialogTest.moc"
