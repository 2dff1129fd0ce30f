// Help > Help finds a text viewer as the desktop would, but never this program itself.

#include <langinfo.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "core/actions/ProcessSetup.h"
#include "ui/TextViewer.h"

using namespace kalvento;

namespace {

// The file is closed before its permissions change. An executable gets read, write and execute for
// its owner only.
void WriteFile(const QString& path, const QByteArray& text, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(text);
    file.close();
    if (executable) {
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// Every entry is an application named Viewer; the keys passed in decide what it runs and what it
// opens.
QByteArray DesktopEntry(const QByteArray& keys) {
    return "[Desktop Entry]\nType=Application\nName=Viewer\n" + keys + "\n";
}

}  // namespace

class TextViewerTest : public QObject {
    Q_OBJECT

    QTemporaryDir FRoot;
    TXdgDirs FDirs;
    // The script that plays this program, which every viewer search is told to pass over.
    QString FOwnProgram;

    QString Path(const QString& relative) const { return FRoot.filePath(relative); }
    QString Applications() const { return Path("data/applications/"); }

    // A program that writes its folder and its arguments, one per line, to the named file.
    QString RecordingViewer(const QString& name) {
        // The log is written to a .tmp file and then renamed, so the test, which only waits for
        // the .log to exist, never reads a half-written one.
        const QString program = Path("bin/" + name);
        WriteFile(program,
                  "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"$0.log.tmp\"\n"
                  "mv \"$0.log.tmp\" \"$0.log\"\n",
                  true);
        return program;
    }

private slots:
    void init() {
        QVERIFY(FRoot.isValid());
        // init runs before every test, so the root is emptied to keep one test's files out of the
        // next.
        QDir(FRoot.path()).removeRecursively();
        QDir().mkpath(FRoot.path());
        // xfce as the current desktop makes config/xfce-mimeapps.list count in
        // handlersComeInTheDesktopsOrder.
        FDirs = {.ConfigHome = Path("config"),
                 .ConfigDirs = {Path("etc")},
                 .DataHome = Path("data"),
                 .DataDirs = {Path("system")},
                 .CurrentDesktops = {"xfce"}};
        FOwnProgram = Path("lib/kalvento/kalvento");
        WriteFile(FOwnProgram, "#!/bin/sh\n", true);
    }

    void environmentGivesTheFoldersAndTheirDefaults() {
        QProcessEnvironment environment;
        environment.insert("HOME", "/home/u");
        // The relative entry is dropped, leaving only /opt/share. The relative XDG_CONFIG_HOME
        // falls back to $HOME/.config, and the unset XDG_CONFIG_DIRS to /etc/xdg.
        environment.insert("XDG_DATA_DIRS", "relative/share:/opt/share");
        environment.insert("XDG_CONFIG_HOME", "not/absolute");
        environment.insert("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        const TXdgDirs dirs = TXdgDirs::FromEnvironment(environment);
        QCOMPARE(dirs.ConfigHome, QStringLiteral("/home/u/.config"));
        QCOMPARE(dirs.ConfigDirs, QStringList{"/etc/xdg"});
        QCOMPARE(dirs.DataHome, QStringLiteral("/home/u/.local/share"));
        QCOMPARE(dirs.DataDirs, QStringList{"/opt/share"});
        // Desktop names are split at ':' and lowered, so GNOME becomes gnome.
        QCOMPARE(dirs.CurrentDesktops, (QStringList{"ubuntu", "gnome"}));
    }

    void handlersComeInTheDesktopsOrder() {
        // The expected order is the xfce list first, then the user's default, the site's default,
        // and the user's added association. After those come the entries found in the user's
        // applications folder by MimeType, and last the installed cache.
        WriteFile(Path("config/xfce-mimeapps.list"),
                  "[Default Applications]\ntext/plain=desktop-choice.desktop\n");
        WriteFile(Path("config/mimeapps.list"),
                  "# the user's own\n[Default Applications]\ntext/plain=user.desktop;\n"
                  "text/html=browser.desktop\n[Added Associations]\ntext/plain=added.desktop;\n"
                  "[Removed Associations]\ntext/plain=removed.desktop;\n");
        WriteFile(Path("etc/mimeapps.list"), "[Default Applications]\ntext/plain=site.desktop\n");
        // removed.desktop is in the cache, but the user removed it. user.desktop is already listed
        // and is not repeated.
        WriteFile(Path("system/applications/mimeinfo.cache"),
                  "[MIME Cache]\ntext/plain=removed.desktop;installed.desktop;user.desktop;\n");
        // No cache here: the entries themselves say what they open.
        WriteFile(Applications() + "local.desktop", DesktopEntry("MimeType=text/x-c;text/plain;"));
        // An entry for another type only, which must be left out.
        WriteFile(Applications() + "image.desktop", DesktopEntry("MimeType=image/png;"));
        QCOMPARE(TextPlainHandlers(FDirs),
                 (QStringList{"desktop-choice.desktop", "user.desktop", "site.desktop",
                              "added.desktop", "local.desktop", "installed.desktop"}));
    }

    void execLinesAreUnquotedAndFilled_data() {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("arguments");  // empty: refused
        // %f and %F give the path itself, and %U the file: URL built from the same path.
        const QString file = "/usr/lib/kalvento/kalvento.txt";
        const QString url = "file:///usr/lib/kalvento/kalvento.txt";
        QTest::newRow("plain %f") << "gedit %f" << QStringList{"gedit", file};
        QTest::newRow("list %F") << "mousepad --new %F" << QStringList{"mousepad", "--new", file};
        QTest::newRow("url %U") << "kate -b %U" << QStringList{"kate", "-b", url};
        QTest::newRow("quoted program")
            << "\"/opt/my editor/edit\" %f" << QStringList{"/opt/my editor/edit", file};
        QTest::newRow("escapes in quotes") << "sh -c \"echo \\\"\\$1\\\" \\\\\" %f"
                                           << QStringList{"sh", "-c", "echo \"$1\" \\", file};
        QTest::newRow("inline code") << "view --file=%f" << QStringList{"view", "--file=" + file};
        // %% stands for one literal %.
        QTest::newRow("percent") << "view --zoom=100%% %f"
                                 << QStringList{"view", "--zoom=100%", file};
        // %i becomes two arguments, --icon and the icon name; %c becomes the name and %k the
        // entry's path.
        QTest::newRow("icon, name, entry") << "view %i --title %c --from %k %f"
                                           << QStringList{"view",
                                                          "--icon",
                                                          "accessories-text-editor",
                                                          "--title",
                                                          "Viewer",
                                                          "--from",
                                                          "/usr/share/applications/viewer.desktop",
                                                          file};
        // The deprecated %d and %m give no argument at all.
        QTest::newRow("deprecated codes dropped") << "view %d %f %m" << QStringList{"view", file};
        QTest::newRow("empty quoted argument") << "view \"\" %f" << QStringList{"view", "", file};
        // Rows with an empty list expect nullopt: a line with no file code, an unclosed quote, an
        // unknown code, a lone % or nothing at all.
        QTest::newRow("takes no file") << "view --new-window" << QStringList{};
        QTest::newRow("open quote") << "\"view %f" << QStringList{};
        QTest::newRow("unknown code") << "view %x %f" << QStringList{};
        QTest::newRow("lone percent") << "view %f %" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void execLinesAreUnquotedAndFilled() {
        QFETCH(QString, exec);
        QFETCH(QStringList, arguments);
        const auto expanded =
            ExpandExecLine(exec, "/usr/lib/kalvento/kalvento.txt", "Viewer",
                           "accessories-text-editor", "/usr/share/applications/viewer.desktop");
        // nullopt is compared as an empty list; no accepted line in these rows expands to nothing.
        QCOMPARE(expanded.value_or(QStringList{}), arguments);
    }

    // The user made KALVENTO the default; what follows must still show the file, not convert it.
    void kalventoAndUnusableEntriesArePassedOver() {
        const QString viewer = RecordingViewer("viewer");
        // Every entry before the last is expected to be passed over. kalvento.desktop goes by its
        // name, though edited to run the viewer, and renamed.desktop through a link to this
        // program. other-install goes for another file named kalvento, and terminal because no
        // terminal is given. absent has no file, hidden has Hidden=true, notinstalled has a
        // missing TryExec, and nofile has no file code.
        WriteFile(
            Path("config/mimeapps.list"),
            "[Default "
            "Applications]\ntext/plain=kalvento.desktop;renamed.desktop;other-install.desktop;"
            "terminal.desktop;absent.desktop;hidden.desktop;notinstalled.desktop;"
            "nofile.desktop;vendor-viewer.desktop;\n");
        const QString otherInstall = Path("opt/bin/kalvento");
        WriteFile(otherInstall, "#!/bin/sh\n", true);
        WriteFile(Applications() + "kalvento.desktop",
                  DesktopEntry("Exec=" + viewer.toUtf8() + " %f"));  // an edited entry
        WriteFile(Applications() + "other-install.desktop",
                  DesktopEntry("Exec=" + otherInstall.toUtf8() + " %f"));
        const QString link = Path("bin/convert-text");  // this program under another name
        QVERIFY(QFile::link(FOwnProgram, link));
        WriteFile(Applications() + "renamed.desktop",
                  DesktopEntry("Exec=" + link.toUtf8() + " %f"));
        WriteFile(Applications() + "terminal.desktop", DesktopEntry("Exec=vi %f\nTerminal=true"));
        WriteFile(Applications() + "hidden.desktop",
                  DesktopEntry("Exec=" + viewer.toUtf8() + " %f\nHidden=true"));
        WriteFile(Applications() + "notinstalled.desktop",
                  DesktopEntry("TryExec=/nonexistent/edit\nExec=" + viewer.toUtf8() + " %f"));
        WriteFile(Applications() + "nofile.desktop", DesktopEntry("Exec=" + viewer.toUtf8()));
        // Found under the ID vendor-viewer.desktop: a subfolder of applications joins the ID with
        // a dash.
        WriteFile(Applications() + "vendor/viewer.desktop",
                  DesktopEntry("Exec=" + viewer.toUtf8() + " --read-only %f"));
        // No terminal is given here, which is why terminal.desktop is passed over.
        const std::vector<TLaunch> viewers = TextViewers(FDirs, "/h/kalvento.txt", FOwnProgram);
        QCOMPARE(viewers.size(), size_t{1});
        QCOMPARE(viewers[0].Program, viewer);
        QCOMPARE(viewers[0].Arguments, (QStringList{"--read-only", "/h/kalvento.txt"}));
    }

    void theViewerStartsInTheFolderWithTheFile() {
        const QString viewer = RecordingViewer("viewer");
        // The cache lists kalvento.desktop first, so the viewer is reached only by passing over
        // it.
        WriteFile(Path("system/applications/mimeinfo.cache"),
                  "[MIME Cache]\ntext/plain=kalvento.desktop;viewer.desktop;\n");
        WriteFile(Path("system/applications/viewer.desktop"),
                  DesktopEntry("Exec=" + viewer.toUtf8() + " %F"));
        QDir().mkpath(Path("lib/kalvento"));
        const QString help = Path("lib/kalvento/kalvento.txt");
        QVERIFY(StartTextViewer(FDirs, help, Path("lib/kalvento"), FOwnProgram));
        QTRY_VERIFY(QFile::exists(viewer + ".log"));
        QFile log(viewer + ".log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log's first line is pwd, showing the viewer ran in lib/kalvento, and %F gave the one
        // help path.
        QCOMPARE(QString::fromUtf8(log.readAll()), Path("lib/kalvento") + "\n" + help + "\n");
    }

    // vim and its kind run in the desktop's terminal, started in the folder; with no terminal
    // they are passed over, and a viewer that is not installed is passed over anyway.
    void terminalViewersRunInTheTerminal() {
        const QString vim = RecordingViewer("vim");
        const QString terminal = RecordingViewer("x-terminal-emulator");
        WriteFile(Path("config/mimeapps.list"),
                  "[Default Applications]\ntext/plain=gone.desktop;vim.desktop;\n");
        WriteFile(Applications() + "gone.desktop",
                  DesktopEntry("Exec=/nonexistent/less %f\nTerminal=true"));
        WriteFile(Applications() + "vim.desktop",
                  DesktopEntry("Exec=" + vim.toUtf8() + " -R %f\nTerminal=true"));
        // Without a terminal argument, the terminal-only vim entry is passed over too, and nothing
        // is left.
        QVERIFY(TextViewers(FDirs, "/h/kalvento.txt", FOwnProgram).empty());
        const std::vector<TLaunch> viewers =
            TextViewers(FDirs, "/h/kalvento.txt", FOwnProgram, terminal);
        QCOMPARE(viewers.size(), size_t{1});
        QCOMPARE(viewers[0].Program, terminal);
        // The terminal runs with -e followed by the viewer's own program and arguments.
        QCOMPARE(viewers[0].Arguments, (QStringList{"-e", vim, "-R", "/h/kalvento.txt"}));

        QDir().mkpath(Path("lib/kalvento"));
        const QString help = Path("lib/kalvento/kalvento.txt");
        QVERIFY(StartTextViewer(FDirs, help, Path("lib/kalvento"), FOwnProgram, terminal));
        QTRY_VERIFY(QFile::exists(terminal + ".log"));
        QFile log(terminal + ".log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()),
                 Path("lib/kalvento") + "\n-e\n" + vim + "\n-R\n" + help + "\n");
    }

    // The help text is UTF-8: under a locale of another codeset the viewer starts with UTF-8
    // characters in the same language, the rest of the locale as it was. Run again under
    // ja_JP.SJIS.
    void theViewerSeesTheTextAsUtf8() {
        // This viewer records its character map, LANG and LC_ALL instead of its arguments.
        const QString viewer = Path("bin/viewer");
        WriteFile(viewer,
                  "#!/bin/sh\n{ locale charmap; echo \"$LANG\"; echo \"$LC_ALL\"; } > "
                  "\"$0.log.tmp\"\nmv \"$0.log.tmp\" \"$0.log\"\n",
                  true);
        WriteFile(Path("system/applications/mimeinfo.cache"),
                  "[MIME Cache]\ntext/plain=viewer.desktop;\n");
        WriteFile(Path("system/applications/viewer.desktop"),
                  DesktopEntry("Exec=" + viewer.toUtf8() + " %f"));
        QVERIFY(StartTextViewer(FDirs, Path("kalvento.txt"), FRoot.path(), FOwnProgram));
        QTRY_VERIFY(QFile::exists(viewer + ".log"));
        QFile log(viewer + ".log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList seen = QString::fromUtf8(log.readAll()).split(u'\n');
        // Whatever the test's locale, the viewer must run with a UTF-8 character map.
        QCOMPARE(seen.value(0), QStringLiteral("UTF-8"));
        const QString all = qEnvironmentVariable("LC_ALL");
        // The branch follows the codeset this process runs under, as set up by PrepareProcess in
        // main.
        if (QString::fromLatin1(::nl_langinfo(CODESET)) != u"UTF-8") {
            // Under another codeset, the viewer's LANG takes this process's LC_ALL and its LC_ALL
            // is empty. LC_CTYPE keeps the part before the '.' with .UTF-8 added, so ja_JP.SJIS
            // gives ja_JP.UTF-8.
            QCOMPARE(seen.value(1), all);  // the language and the rest of the locale kept
            QCOMPARE(seen.value(2), QString());
            const QProcessEnvironment given =
                ViewerEnvironment(QProcessEnvironment::systemEnvironment());
            QCOMPARE(given.value("LC_CTYPE"), all.left(all.indexOf(u'.')) + ".UTF-8");
        } else {
            // Already UTF-8: LC_ALL reaches the viewer as it was, and the environment is passed on
            // unchanged.
            QCOMPARE(seen.value(2), all);
            QCOMPARE(ViewerEnvironment(QProcessEnvironment::systemEnvironment()).toStringList(),
                     QProcessEnvironment::systemEnvironment().toStringList());
        }
    }

    void withoutAViewerNothingStarts() {
        WriteFile(Path("config/mimeapps.list"),
                  "[Default Applications]\ntext/plain=kalvento.desktop\n");
        // The only handler is this program's own entry, so there is nothing to start and false is
        // returned.
        WriteFile(Applications() + "kalvento.desktop", DesktopEntry("Exec=kalvento %f"));
        QVERIFY(!StartTextViewer(FDirs, Path("kalvento.txt"), FRoot.path(), FOwnProgram));
    }
};

int main(int argc, char** argv) {
    // Runs before QCoreApplication is made and before any test, so nl_langinfo in
    // theViewerSeesTheTextAsUtf8 sees the locale it sets up.
    kalvento::PrepareProcess();  // the locale the program starts under
    QCoreApplication application(argc, argv);
    TextViewerTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "TextViewerTest.moc"
