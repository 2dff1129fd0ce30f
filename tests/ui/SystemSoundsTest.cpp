// The system sounds come from the freedesktop sound theme, found as its specification finds
// them, and playing one writes no file.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/WindowTestMain.h"
#include "ui/SoundTheme.h"
#include "ui/SystemSounds.h"

using namespace kalvento;

namespace {

// Creates any missing folders first. The default empty content is enough for sound files, which
// the lookup only has to find.
void WriteFile(const QString& path, const QByteArray& text = {}) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(text);
}

}  // namespace

class SystemSoundsTest : public QObject {
    Q_OBJECT

    QTemporaryDir FRoot;
    // The folders the lookup searches, pointed here at the temporary tree instead of taken from
    // the environment.
    TXdgDirs FDirs;

    QString Path(const QString& relative) const { return FRoot.filePath(relative); }

private slots:
    void initTestCase() {
        QVERIFY(FRoot.isValid());
        // DataHome is the user's folder; in DataDirs, local comes before system.
        FDirs.DataHome = Path("home");
        FDirs.DataDirs = QStringList{Path("local"), Path("system")};
        // freedesktop's, with a 5.1 folder before its stereo one; a theme of the user's that
        // inherits another; a sound of no theme.
        WriteFile(Path("system/sounds/freedesktop/index.theme"),
                  "[Sound Theme]\nName=Default\nDirectories=5.1,stereo\n\n[5.1]\n"
                  "OutputProfile=5.1\n\n[stereo]\nOutputProfile=stereo\n");
        // Each sound exists in both profile folders, and the index lists 5.1 first, yet the rows
        // below expect the stereo copy.
        for (const char* name :
             {"bell.oga", "dialog-warning.oga", "dialog-information.oga", "window-question.oga"}) {
            WriteFile(Path("system/sounds/freedesktop/stereo/") + name);
            WriteFile(Path("system/sounds/freedesktop/5.1/") + name);
        }
        // A localised copy under the language folder ja, expected only for a Japanese locale.
        WriteFile(Path("system/sounds/freedesktop/stereo/ja/dialog-information.oga"));
        WriteFile(Path("home/sounds/mine/index.theme"),
                  "[Sound Theme]\nName=Mine\nInherits=base\nDirectories=stereo\n\n[stereo]\n"
                  "OutputProfile=stereo\n");
        // Only the shorter name 'dialog', for events whose full name no theme has.
        WriteFile(Path("home/sounds/mine/stereo/dialog.wav"));
        // A '.disabled' file turns the bell off in this theme.
        WriteFile(Path("home/sounds/mine/stereo/bell.disabled"));
        // base inherits mine and mine inherits base, so the search must still end on this loop.
        WriteFile(Path("local/sounds/base/index.theme"),
                  "[Sound Theme]\nName=Base\nInherits=mine\nDirectories=stereo\n\n[stereo]\n"
                  "OutputProfile=stereo\n");
        WriteFile(Path("local/sounds/base/stereo/window-question.ogg"));
        // Directly under sounds, outside any theme.
        WriteFile(Path("system/sounds/alarm.oga"));
    }

    void eventsFoundAsTheThemeSays_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");  // below the root; "off": disabled; "": none
        QTest::newRow("freedesktop, the stereo profile")
            << "freedesktop"
            << "dialog-warning"
            << "C.UTF-8"
            << "system/sounds/freedesktop/stereo/dialog-warning.oga";
        // Only the language part of ja_JP.SJIS picks the folder ja.
        QTest::newRow("the locale's own, by its language")
            << "freedesktop"
            << "dialog-information"
            << "ja_JP.SJIS"
            << "system/sounds/freedesktop/stereo/ja/dialog-information.oga";
        QTest::newRow("another locale: the unlocalised one")
            << "freedesktop"
            << "dialog-information"
            << "de_DE.UTF-8"
            << "system/sounds/freedesktop/stereo/dialog-information.oga";
        // The full name is expected from freedesktop even though the user's own theme has the
        // shorter 'dialog'.
        QTest::newRow("a shorter name of the user's theme before freedesktop's whole one")
            << "mine"
            << "dialog-warning"
            << "C"
            << "system/sounds/freedesktop/stereo/dialog-warning.oga";
        // dialog-error exists nowhere, so its shorter form 'dialog' is taken from the user's
        // theme.
        QTest::newRow("the shorter name where no theme has the whole one")
            << "mine"
            << "dialog-error"
            << "C"
            << "home/sounds/mine/stereo/dialog.wav";
        QTest::newRow("from the theme it inherits, through a loop of inheritance")
            << "mine"
            << "window-question"
            << "C"
            << "local/sounds/base/stereo/window-question.ogg";
        QTest::newRow("disabled by the theme") << "mine"
                                               << "bell"
                                               << "C"
                                               << "off";
        QTest::newRow("a sound of no theme") << "freedesktop"
                                             << "alarm-clock"
                                             << "C"
                                             << "system/sounds/alarm.oga";
        // With no file for the event in any theme or directly under sounds, the path is empty and
        // the sound is not disabled.
        QTest::newRow("none anywhere") << "freedesktop"
                                       << "phone-incoming"
                                       << "C"
                                       << "";
    }

    void eventsFoundAsTheThemeSays() {
        QFETCH(QString, theme);
        QFETCH(QString, event);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const TEventSound sound = FindEventSound(FDirs, event, theme, locale);
        QCOMPARE(sound.Disabled, expected == "off");
        // Expected paths are relative to the temporary root; both 'off' and '' mean no path.
        QCOMPARE(sound.Path, expected.isEmpty() || expected == "off" ? QString() : Path(expected));
    }

    // Every kind played, in a run of this program whose home starts empty: it stays empty.
    // (Asked by the event's name, libcanberra would keep a cache in ~/.cache.)
    void playingWritesNothing() {
        // The child run, started by the parent branch below with KALVENTO_TEST_PLAY set: it plays
        // every kind, then gives the sounds 200 ms before the process ends.
        if (qEnvironmentVariableIsSet("KALVENTO_TEST_PLAY")) {
            TSystemSounds sounds;
            for (const TBeepKind kind : {TBeepKind::Warning, TBeepKind::Question,
                                         TBeepKind::Information, TBeepKind::Default}) {
                sounds.Play(kind);
            }
            QTest::qWait(200);
            return;
        }
        // The parent run starts this same test binary with only this test. HOME points at an empty
        // temporary folder, and the XDG folder variables are removed so that their defaults fall
        // under that HOME.
        const QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("KALVENTO_TEST_PLAY", "1");
        for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            environment.remove(name);
        }
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(), {"playingWritesNothing"});
        // The child has up to 60 seconds, and a failed check in it makes the exit code nonzero.
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
        QStringList found;
        // Hidden entries are listed too, since a cache would go under the hidden .cache folder.
        QDirIterator entries(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            found << entries.next();
        }
        QCOMPARE(found, QStringList{});
    }
};

KALVENTO_WINDOW_TEST_MAIN(SystemSoundsTest)
#include "SystemSoundsTest.moc"
