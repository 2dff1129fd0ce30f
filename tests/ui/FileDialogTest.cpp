// The browse dialogs open in the folder of the name in the field and give back what is typed.

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/ui/WindowTestMain.h"
#include "ui/DialogStart.h"
#include "ui/SystemDesktop.h"

using namespace kalvento;

namespace {

struct TSeen {
    QString Folder;
    QString FileName;
    QStringList MessageBoxes;  // any box of Qt's own that came up over the dialog
};

// Once the dialog is up: notes where it opened and what its name field holds, types the name
// (unless null) and presses the key: Enter, or Escape to cancel.
void WhenTheDialogIsUp(TSeen& seen, const char* typed, Qt::Key key = Qt::Key_Return) {
    QTimer::singleShot(0, [&seen, typed, key] {
        // Whatever happens here, nothing stays up to keep the test waiting.
        const auto closeAll = qScopeGuard([] {
            for (int i = 0; i < 4 && QApplication::activeModalWidget() != nullptr; ++i) {
                QApplication::activeModalWidget()->close();
            }
        });
        QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr);
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field != nullptr);
        seen.Folder = dialog->directory().absolutePath();
        seen.FileName = field->text();
        if (typed != nullptr) {
            field->setText(QString::fromUtf8(typed));
        }
        // A box of Qt's own would wait in its own event loop inside the key press: a timer
        // notes it and closes it.
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&seen, dialog] {
            QWidget* box = QApplication::activeModalWidget();
            if (box != nullptr && box != dialog) {
                seen.MessageBoxes << box->windowTitle();
                box->close();
            }
        });
        watcher.start(10);
        QTest::keyClick(field, key);
    });
}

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
        const TDialogStart start = DialogStartFor(name, FRoot.path());
        QCOMPARE(start.Folder, folder == "-" ? QString() : QDir(FRoot.path()).filePath(folder));
        QCOMPARE(start.FileName, QString(fileName).replace('@', FRoot.path()));
    }

    void missingFolderFromTheRoot() {
        const TDialogStart start = DialogStartFor("/nonexistent/out.txt", FRoot.path());
        QCOMPARE(start.Folder, QStringLiteral("/"));
        QCOMPARE(start.FileName, QStringLiteral("/nonexistent/out.txt"));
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
