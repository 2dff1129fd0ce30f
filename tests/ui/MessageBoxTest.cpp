// The real boxes of the desktop layer, answered from the keyboard and the close box.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/ui/WindowTestMain.h"
#include "ui/MessageBox.h"
#include "ui/SystemDesktop.h"

using namespace kalvento;

namespace {

// Does something to the box once it is up, then lets the test go on.
void WhenTheBoxIsUp(const std::function<void(QWidget*)>& act) {
    // Queued with a zero delay, the lambda runs only once an event loop turns, which is the box's
    // own modal loop. So WhenTheBoxIsUp must be called before the desktop call that opens the box.
    // QTRY_VERIFY polls until a modal widget exists, and waiting until the box is active lets the
    // keys sent by act land in it.
    QTimer::singleShot(0, [act] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(QTest::qWaitForWindowActive(box));
        act(box);
    });
}

// findChildren returns the buttons in no screen order, so they are sorted by x position to match
// what the user reads from left to right.
QStringList ButtonCaptionsLeftToRight(QWidget* box) {
    QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList captions;
    for (QPushButton* button : buttons) {
        captions << button->text();
    }
    return captions;
}

}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT

private:
    // The real desktop: each call below opens an actual modal box, and the callback handed to
    // WhenTheBoxIsUp answers or closes it.
    TSystemDesktop FDesktop;

private slots:
    // Each row gives a key with its modifiers and the answer as the int of TQuestionAnswer. Key 0
    // means the box is shut by its close box instead. Letters must answer with or without Alt or
    // Shift.
    void questionAnswers_data() {
        QTest::addColumn<int>("key");  // 0: the close box
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << int(TQuestionAnswer::Yes);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << int(TQuestionAnswer::No);
        QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier)
                               << int(TQuestionAnswer::No);
        QTest::newRow("N alone") << int(Qt::Key_N) << 0 << int(TQuestionAnswer::No);
        QTest::newRow("Shift+N") << int(Qt::Key_N) << int(Qt::ShiftModifier)
                                 << int(TQuestionAnswer::No);
        QTest::newRow("Y alone") << int(Qt::Key_Y) << 0 << int(TQuestionAnswer::Yes);
        // Ctrl+N must not answer: the box stays up, which stillUp records, and the Esc sent after
        // it gives No.
        QTest::newRow("Ctrl+N is no answer, Esc is")
            << int(Qt::Key_N) << int(Qt::ControlModifier) << int(TQuestionAnswer::No);
        QTest::newRow("CloseBox") << 0 << 0 << int(TQuestionAnswer::Closed);
    }

    void questionAnswers() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, answer);
        QString caption;
        QStringList buttons;
        bool stillUp = false;
        WhenTheBoxIsUp([&](QWidget* box) {
            caption = box->windowTitle();
            buttons = ButtonCaptionsLeftToRight(box);
            // Closing by the window's close box, not by a key, must give Closed rather than No.
            if (key == 0) {
                box->close();
                return;
            }
            // Keys go to the focused widget, as they would from a user typing into the box.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                            Qt::KeyboardModifiers(modifiers));
            if (modifiers == Qt::ControlModifier) {
                stillUp = box->isVisible();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
        });
        // The test relies on AskYesNo returning only after the callback has closed the box, so
        // caption, buttons and stillUp are set by the time they are compared.
        QCOMPARE(int(FDesktop.AskYesNo(nullptr, "memo.txt は既に存在します。\r\n上書きしますか？")),
                 answer);
        QCOMPARE(caption, QStringLiteral("確認"));
        // The captions still carry their '&' access-key marks; the accessible names in
        // boxesAreReadOut drop them.
        QCOMPARE(buttons, QStringList({"はい(&Y)", "いいえ(&N)"}));
        // True only in the Ctrl+N row, where the box must have stayed visible after the first key.
        QCOMPARE(stillUp, modifiers == Qt::ControlModifier);
    }

    void noticeShowsTheTextWithItsLineBreaks() {
        QString caption;
        QString text;
        bool hasIcon = true;
        QStringList buttons;
        WhenTheBoxIsUp([&](QWidget* box) {
            caption = box->windowTitle();
            text = box->findChild<QLabel*>("Text")->text();
            hasIcon = box->findChild<QLabel*>("Icon") != nullptr;
            buttons = ButtonCaptionsLeftToRight(box);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        FDesktop.ShowNotice(nullptr, QStringLiteral("\r\n　変換が終了しました。　\r\n "));
        QCOMPARE(caption, QStringLiteral("KALVENTO"));
        QCOMPARE(text, QStringLiteral("\n　変換が終了しました。　\n "));
        // A notice shows no icon, unlike the box of ShowError below.
        QVERIFY(!hasIcon);
        QCOMPARE(buttons, QStringList{"OK"});
    }

    // Assistive technologies read the box as an alert: its title, its text, its buttons'
    // captions without the access-key marks.
    void boxesAreReadOut() {
        QStringList read;
        WhenTheBoxIsUp([&](QWidget* box) {
            // The box itself must report the AlertMessage role; the role enum is compared as its
            // number inside the same string list.
            QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(box);
            read << QString::number(alert->role()) << alert->text(QAccessible::Name)
                 << alert->text(QAccessible::Description);
            for (QPushButton* button : box->findChildren<QPushButton*>()) {
                read << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        FDesktop.AskYesNo(
            nullptr, QStringLiteral("\r\n　memo.txt は既に存在します。\r\n上書きしますか？　\r\n"));
        QCOMPARE(read, (QStringList{QString::number(QAccessible::AlertMessage), "確認",
                                    "memo.txt は既に存在します。\n上書きしますか？", "はい(Y)",
                                    "いいえ(N)"}));
    }

    void errorReportHasTheErrorIconAndCloses() {
        bool hasIcon = false;
        WhenTheBoxIsUp([&](QWidget* box) {
            hasIcon = box->findChild<QLabel*>("Icon") != nullptr;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // Enter must close the error box; otherwise ShowError would not return and the test would
        // hang.
        FDesktop.ShowError(nullptr, QStringLiteral("I/O エラー (28)"));
        QVERIFY(hasIcon);
    }

    void longLinesWrapAtHalfTheScreen() {
        int width = 0;
        QPoint centre;
        WhenTheBoxIsUp([&](QWidget* box) {
            width = box->findChild<QLabel*>("Text")->width();
            centre = box->frameGeometry().center();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // 200 copies of 'word ' make 1000 characters with spaces to break at. The label must wrap
        // to at most half the available screen width, and the box must sit within 8 pixels, in
        // Manhattan distance, of the screen's centre.
        FDesktop.ShowNotice(nullptr, QString("word ").repeated(200));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(width <= screen.width() / 2);
        QVERIFY((centre - screen.center()).manhattanLength() < 8);
    }

    // A long folder name has no space to wrap at: it is broken after a '/', else anywhere, and
    // no character is lost.
    void longNamesWrapInsideTheScreen() {
        // Each directory part is 25 characters, so the folder is '/tmp/' plus 150 characters with
        // no space. The file name adds 120 CJK characters, far wider than half a screen.
        const QString folder = "/tmp/" + QString("very_long_directory_name_").repeated(6);
        const QString name = folder + "/" + QString("予定").repeated(60) + ".txt";
        const QString question = name + " は既に存在します。\r\n上書きしますか？";
        QString shown;
        int boxWidth = 0;
        WhenTheBoxIsUp([&](QWidget* box) {
            shown = box->findChild<QLabel*>("Text")->text();
            boxWidth = box->frameGeometry().width();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        FDesktop.AskYesNo(nullptr, question);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(boxWidth <= screen.width(), qPrintable(QString::number(boxWidth)));
        // Removing the inserted \n from the shown text, and the \r\n from the question, must give
        // the same string. So wrapping only adds breaks and drops no character.
        QCOMPARE(QString(shown).remove('\n'), QString(question).remove("\r\n"));
        const QFontMetrics metrics(QApplication::font());
        for (const QString& line : shown.split('\n')) {
            // Every line, measured in the application font, must fit in half the screen width, the
            // same limit as for text with spaces.
            QVERIFY2(metrics.horizontalAdvance(line) <= screen.width() / 2, qPrintable(line));
        }
        // A name this long cannot fit on fewer than three such lines, and the first line must
        // still begin with the folder.
        QVERIFY(shown.split('\n').size() >= 3);
        QVERIFY(shown.startsWith("/tmp/"));
    }

    void wrappingBreaksAfterSpacesAndSlashesFirst_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");  // in characters of the fixed-width test font
        QTest::addColumn<QString>("wrapped");
        QTest::newRow("fits") << "short line" << 10 << "short line";
        // 'one two ' is exactly 8 characters, so the break falls after the second space, which
        // stays at the end of the first line.
        QTest::newRow("at a space") << "one two three" << 8 << "one two \nthree";
        // '/usr/share' is 10 characters, over 8, so the break goes after '/usr/'. 'share/doc' is 9
        // characters, so it breaks again after 'share/'.
        QTest::newRow("after a slash") << "/usr/share/doc" << 8 << "/usr/\nshare/\ndoc";
        // With no space or slash to break at, the line is cut at the width, 4 characters each.
        QTest::newRow("anywhere") << "abcdefghij" << 4 << "abcd\nefgh\nij";
        // An existing break is kept and each line wraps on its own: 'cdefg' becomes 'cde' and
        // 'fg'.
        QTest::newRow("kept line breaks") << "ab\ncdefg" << 3 << "ab\ncde\nfg";
        // The emoji is two UTF-16 units; the break falls before the pair, never between its
        // halves.
        QTest::newRow("pair kept whole") << "abc\U0001F600d" << 4 << "abc\n\U0001F600d";
    }

    void wrappingBreaksAfterSpacesAndSlashesFirst() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, wrapped);
        QFont fixed(QStringLiteral("DejaVu Sans Mono"));
        fixed.setPixelSize(10);
        const QFontMetrics metrics(fixed);
        // The width in characters becomes pixels through the advance of 'x', which the fixed-width
        // font shares with the other ASCII characters of these rows.
        QCOMPARE(WrapToWidth(text, metrics, width * metrics.horizontalAdvance('x')), wrapped);
    }
};

KALVENTO_WINDOW_TEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
