// The real boxes of the desktop layer, answered from the keyboard and the close box.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/ui/WindowTestMain.h"
#include "ui/SystemDesktop.h"

using namespace kalvento;

namespace {

// Does something to the box once it is up, then lets the test go on.
void WhenTheBoxIsUp(const std::function<void(QWidget*)>& act) {
    QTimer::singleShot(0, [act] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(QTest::qWaitForWindowActive(box));
        act(box);
    });
}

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
    TSystemDesktop FDesktop;

private slots:
    void questionAnswers_data() {
        QTest::addColumn<int>("key");  // 0: the close box
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(TQuestionAnswer::Yes);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(TQuestionAnswer::No);
        QTest::newRow("AccessKeyN") << int(Qt::Key_N) << int(TQuestionAnswer::No);
        QTest::newRow("CloseBox") << 0 << int(TQuestionAnswer::Closed);
    }

    void questionAnswers() {
        QFETCH(int, key);
        QFETCH(int, answer);
        QString caption;
        QStringList buttons;
        WhenTheBoxIsUp([&](QWidget* box) {
            caption = box->windowTitle();
            buttons = ButtonCaptionsLeftToRight(box);
            if (key == Qt::Key_N) {
                QTest::keyClick(box, Qt::Key_N, Qt::AltModifier);
            } else if (key != 0) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            } else {
                box->close();
            }
        });
        QCOMPARE(int(FDesktop.AskYesNo(nullptr, "memo.txt は既に存在します。\r\n上書きしますか？")),
                 answer);
        QCOMPARE(caption, QStringLiteral("確認"));
        QCOMPARE(buttons, QStringList({"はい(&Y)", "いいえ(&N)"}));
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
        QVERIFY(!hasIcon);
        QCOMPARE(buttons, QStringList{"OK"});
    }

    void errorReportHasTheErrorIconAndCloses() {
        bool hasIcon = false;
        WhenTheBoxIsUp([&](QWidget* box) {
            hasIcon = box->findChild<QLabel*>("Icon") != nullptr;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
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
        FDesktop.ShowNotice(nullptr, QString("word ").repeated(200));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(width <= screen.width() / 2);
        QVERIFY((centre - screen.center()).manhattanLength() < 8);
    }
};

KALVENTO_WINDOW_TEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
