// The browse dialogs open in the folder of the name in the field, list every name in the
// locale's characters, and give back what is typed or chosen, byte for byte. Run again under a
// Shift-JIS locale.

#include <langinfo.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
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

void TypeName(TFileBrowser& dialog, const QString& name) {
    QLineEdit* field = NameField(dialog);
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
        QTest::newRow("a name that is not there, typed") << "type new"
                                                         << "folder/new";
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
                TypeName(dialog, how == "type folder" ? QStringLiteral("中.txt") : "new.txt");
            }
        });
        const QString chosen =
            FDesktop.ChooseInputFile(nullptr, "All files (*)", BytesToText(dir.Path(Yotei)));
        const std::map<QString, std::string> names{{"yotei", Yotei},
                                                   {"odd", OddByte},
                                                   {"folder/naka", Folder + "/" + Naka},
                                                   {"folder/new", Folder + "/new.txt"}};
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

    void openDialogGivesBackATypedNameThatDoesNotExist() {
        TSeen seen;
        WhenTheDialogIsUp(seen, "missing.txt");
        const QString chosen = FDesktop.ChooseInputFile(nullptr, "All files (*)", "data/memo.txt");
        QCOMPARE(seen.MessageBoxes, QStringList{});
        QCOMPARE(chosen, FRoot.filePath("data/missing.txt"));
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
