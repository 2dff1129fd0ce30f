// The main window as a user meets it, offscreen: its controls, its handlers, whole conversions
// started from its buttons, drops, closing, the about box.

#include <unistd.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "core/actions/CoreTexts.h"
#include "core/text/LeadByteSet.h"
#include "tests/support/PaintCounter.h"
#include "tests/support/PipeProbe.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ScriptedDesktop.h"
#include "tests/ui/WindowTestMain.h"
#include "ui/Gauge.h"
#include "ui/NameText.h"
#include "ui/ProgramArguments.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/WindowPlacement.h"

using namespace kalvento;
using kalvento::testing::ReadBytes;
using kalvento::testing::TPaintCounter;
using kalvento::testing::TScriptedDesktop;
using kalvento::testing::TTempDir;

namespace {

// Goes through BytesToText, so the texts the tests expect in a field come from the raw bytes of a
// name in the same way as the window's. This keeps comparisons right for names whose bytes are not
// plain ASCII.
QString Text(std::string_view bytes) {
    return BytesToText(bytes);
}

// A text of the given size with short lines, a long one now and then, and all three breaks.
std::string MixedText(std::size_t size) {
    // Used wherever a run has to last long enough for events to be handled during it (4, 16 and 3
    // MiB) or to have known leading bytes. The content depends only on the size, so a test can
    // compare the output with it byte for byte.
    std::string text;
    const char* breaks[] = {"\r\n", "\n", "\r"};
    for (std::size_t line = 0; text.size() < size; ++line) {
        text.append(line % 7 == 0 ? 150 : 40 + line % 30, static_cast<char>('a' + line % 26));
        text += breaks[line % 3];
    }
    text.resize(size);
    return text;
}

// Colours of a dark desktop theme, as GTK's Adwaita dark gives them.
QPalette DarkPalette() {
    // Roles not listed keep QPalette's defaults. The two-argument setColor fills every colour
    // group, so active, inactive and disabled widgets share these colours.
    QPalette colours;
    const QColor light(0xF0, 0xF0, 0xF0);
    const QColor face(0x35, 0x35, 0x35);
    for (const auto& [role, colour] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, face},
             {QPalette::WindowText, light},
             {QPalette::Base, QColor(0x2D, 0x2D, 0x2D)},
             {QPalette::AlternateBase, face},
             {QPalette::Text, light},
             {QPalette::Button, face},
             {QPalette::ButtonText, light},
             {QPalette::Light, QColor(0x50, 0x50, 0x50)},
             {QPalette::Midlight, QColor(0x42, 0x42, 0x42)},
             {QPalette::Mid, QColor(0x24, 0x24, 0x24)},
             {QPalette::Dark, QColor(0x1B, 0x1B, 0x1B)},
             {QPalette::Shadow, Qt::black},
             {QPalette::Highlight, QColor(0x15, 0x53, 0x9E)},
             {QPalette::HighlightedText, Qt::white},
         }) {
        colours.setColor(role, colour);
    }
    return colours;
}

// The highest contrast of any pixel in the area against the background: text drawn there in a
// readable colour reaches 4.5 and more, text lost in the background stays near 1.
double MostContrast(const QImage& image, const QRect& area, const QColor& background) {
    // Starts at 1, the ratio of a colour against itself. An area painted only in the background,
    // or an empty area, therefore yields 1.
    double most = 1;
    // The bounds are inclusive, because QRect's bottom() and right() name the last row and column,
    // not one past them.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            most = std::max(most, ContrastRatio(image.pixelColor(x, y), background));
        }
    }
    return most;
}

// The six buttons' enabling and the focus coming to a control of the window, in order.
class TEventLog : public QObject {
public:
    // A filter on the application sees the events of every object before they arrive. eventFilter
    // then narrows them to the watched window. The destructor removes the filter, so the log must
    // not outlive the window it refers to.
    explicit TEventLog(QWidget& window) : FWindow(window) { qApp->installEventFilter(this); }
    ~TEventLog() override { qApp->removeEventFilter(this); }

    // Entries are "<button> on", "<button> off" or "focus on <name>", in the order the events
    // arrived. Tests clear this list between the phases they compare.
    QStringList Events;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Objects that are not widgets, widgets outside the window (such as the about box) and the
        // window itself are ignored. isAncestorOf is false for the widget itself.
        if (widget == nullptr || !FWindow.isAncestorOf(widget)) {
            return false;
        }
        // Enabling is logged only for controls whose object name starts with "Button". Focus
        // arrivals are logged for any control of the window.
        if (event->type() == QEvent::EnabledChange &&
            widget->objectName().startsWith(QLatin1String("Button"))) {
            Events << widget->objectName() + (widget->isEnabled() ? " on" : " off");
        } else if (event->type() == QEvent::FocusIn) {
            Events << "focus on " + widget->objectName();
        }
        // Always false: the event still reaches its widget, so logging never changes what the
        // window does.
        return false;
    }

private:
    // Held by reference. The window has to exist for the whole life of the log.
    QWidget& FWindow;
};

}  // namespace

// Qt Test calls init before and cleanup after every private slot. Each test therefore starts with
// a new scripted desktop, a new temporary folder and a new about box, and builds its own main
// window.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Given to each window made here. It records what the window asked of the desktop (Questions,
    // Notices, Errors, Sounds, FileDialogs, ShownTextFiles) and supplies scripted Answers and
    // ChosenFiles, which a test sets before the action that consumes them.
    std::unique_ptr<TScriptedDesktop> FDesktop;
    std::unique_ptr<TForm1> FForm;
    std::unique_ptr<TForm2> FAbout;
    std::unique_ptr<TTempDir> FDir;

    // Assigning to FForm destroys any earlier window first. The global Form1 points at the new
    // window before it is shown. The arguments are the ones the window gets after the program's
    // name.
    TForm1& MakeWindow(const std::vector<std::string>& arguments = {}) {
        FForm = std::make_unique<TForm1>(*FDesktop, arguments);
        Form1 = FForm.get();
        FForm->show();
        return *FForm;
    }

    template <class TWidget>
    TWidget* Find(const char* name) {
        // findChild searches all descendants by object name. A missing control stops the whole run
        // through qFatal rather than failing one comparison, so a control that was renamed cannot
        // pass unnoticed.
        auto* widget = FForm->findChild<TWidget*>(QLatin1String(name));
        if (widget == nullptr) {
            qFatal("no control %s", name);
        }
        return widget;
    }

    QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
    QString StatusText() { return Find<QLabel>("StatusText")->text(); }

    // The three events go, in Qt's order, to the window's QWindow at a point 5,5 inside InpFile.
    // Qt then hands each one to the widget under that point, as it would for a real drag. The mime
    // data lives on the stack, which is enough because sendEvent delivers synchronously.
    void SendDrop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QWindow* window = FForm->windowHandle();
        // InpFile is mapped into the form's coordinates. The form is a top-level window, so these
        // are also the coordinates its QWindow expects.
        const QPoint at = Edit("InpFile")->mapTo(FForm.get(), QPoint(5, 5));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        // A widget is given a drop only if it took the drag's enter, so the drop has to come after
        // the enter and the move.
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
    }

private slots:
    void init() {
        FDesktop = std::make_unique<TScriptedDesktop>();
        FDir = std::make_unique<TTempDir>();
        FAbout = std::make_unique<TForm2>();
        Form2 = FAbout.get();
    }

    // The window goes before the about box, and both globals are cleared so that nothing reaches
    // freed objects. The desktop and the folder live on until the next init replaces them;
    // replacing FDir deletes the previous temporary folder.
    void cleanup() {
        FForm.reset();
        FAbout.reset();
        Form1 = nullptr;
        Form2 = nullptr;
    }

    void startsIdleAndEmpty() {
        TForm1& form = MakeWindow();
        // Waiting for activation makes the focus checks below meaningful. An inactive window has
        // no focus widget.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("KALVENTO"));
        QCOMPARE(QApplication::windowIcon().actualSize(QSize(32, 32)), QSize(32, 32));
        QCOMPARE(Edit("InpFile")->text(), QString());
        QCOMPARE(Edit("OutFile")->text(), QString());
        QVERIFY(Find<QRadioButton>("RadioButton1")->isChecked());
        QVERIFY(!Find<QRadioButton>("RadioButton2")->isChecked());
        QVERIFY(!Find<QRadioButton>("RadioButton3")->isChecked());
        QCOMPARE(Find<TGauge>("Gauge1")->Progress(), 0);
        QCOMPARE(StatusText(), QString());
        // Idle: the five buttons for browsing, starting, auto-setting and analysing are on, and
        // Button6 (中止) is off.
        for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5"}) {
            QVERIFY2(Button(name)->isEnabled(), name);
        }
        QVERIFY(!Button("Button6")->isEnabled());
        QCOMPARE(QApplication::focusWidget(), Button("Button1"));
        // Only the focused button answers Enter; none is the window's default button.
        for (QPushButton* button : form.findChildren<QPushButton*>()) {
            // QPushButton::isDefault is true exactly for the focused button. Pressing Enter in a
            // field therefore presses no button.
            QCOMPARE(button->isDefault(), button == QApplication::focusWidget());
        }
    }

    void layoutIsTheDesignedOne_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("Button1") << "Button1" << QRect(528, 48, 49, 22) << "参照";
        QTest::newRow("Button2") << "Button2" << QRect(528, 88, 49, 22) << "参照";
        QTest::newRow("Button3") << "Button3" << QRect(432, 184, 145, 49) << "変換開始";
        QTest::newRow("Button4") << "Button4" << QRect(584, 88, 65, 22) << "自動設定";
        QTest::newRow("Button5") << "Button5" << QRect(344, 200, 73, 33) << "解　析";
        QTest::newRow("Button6") << "Button6" << QRect(432, 248, 145, 25) << "中　　止";
        QTest::newRow("InpFile") << "InpFile" << QRect(96, 48, 425, 20) << "";
        QTest::newRow("OutFile") << "OutFile" << QRect(96, 88, 425, 20) << "";
        QTest::newRow("GroupBox1") << "GroupBox1" << QRect(96, 144, 193, 121) << "出力先改行形式";
        QTest::newRow("RadioButton1")
            << "RadioButton1" << QRect(16, 32, 161, 17) << "MS-DOS (Windows)";
        QTest::newRow("RadioButton2") << "RadioButton2" << QRect(16, 56, 113, 17) << "UNIX";
        QTest::newRow("RadioButton3") << "RadioButton3" << QRect(16, 80, 113, 17) << "Machintosh";
        QTest::newRow("Gauge1") << "Gauge1" << QRect(96, 296, 481, 25) << "";
    }

    void layoutIsTheDesignedOne() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        MakeWindow();
        // findChild takes a char pointer, so the row's name is turned into Latin-1 first.
        QWidget* control = Find<QWidget>(name.toLatin1().constData());
        QCOMPARE(control->geometry(), geometry);
        // Only buttons and the group box have captions to compare. The empty text in the rows for
        // the fields and the gauge is never checked.
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QCOMPARE(button->text(), text);
        } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
            QCOMPARE(group->title(), text);
        }
    }

    void windowAroundTheControls() {
        TForm1& form = MakeWindow();
        // The client area below the menu bar: the controls' canvas and the status bar.
        auto* area = Find<QScrollArea>("ClientArea");
        QCOMPARE(area->width(), 663);
        // The status bar sits outside the scroll area, so the two together make up the 360 pixels
        // of height below the menu bar.
        QCOMPARE(area->height() + form.statusBar()->height(), 360);
        QCOMPARE(form.statusBar()->height(), 25);
        QCOMPARE(Find<QLabel>("Label1")->pos(), QPoint(24, 48));
        QCOMPARE(Find<QLabel>("Label1")->text(), QStringLiteral("変換元："));
        QCOMPARE(Find<QLabel>("Label2")->pos(), QPoint(24, 88));
        QCOMPARE(Find<QLabel>("Label2")->text(), QStringLiteral("変換後："));
        // A smaller window keeps the controls in place and scrolls.
        form.resize(400, 250);
        // Polled, because the new size and the scroll bars' showing arrive through events rather
        // than inside resize().
        QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
        QVERIFY(area->verticalScrollBar()->isVisible());
        // The button keeps exactly its designed rectangle in the canvas, unchanged after the
        // window shrank.
        QCOMPARE(Button("Button1")->geometry(), QRect(528, 48, 49, 22));
        // The status bar spans the whole window even when the window is smaller than the controls.
        QCOMPARE(form.statusBar()->width(), form.width());
    }

    void menuAndFonts() {
        TForm1& form = MakeWindow();
        const QList<QAction*> bar = form.menuBar()->actions();
        QCOMPARE(bar.size(), 3);
        QCOMPARE(bar[0]->text(), QStringLiteral("ファイル(&F)"));
        QCOMPARE(bar[1]->text(), QStringLiteral("オプション(&O)"));
        // The options menu exists but is disabled and empty.
        QVERIFY(!bar[1]->isEnabled());
        QVERIFY(bar[1]->menu()->actions().isEmpty());
        QCOMPARE(bar[2]->text(), QStringLiteral("ヘルプ(&H)"));
        QCOMPARE(bar[0]->menu()->actions()[0]->text(), QStringLiteral("終了(&X)"));
        const QList<QAction*> help = bar[2]->menu()->actions();
        QCOMPARE(help[0]->text(), QStringLiteral("ヘルプ(&H)"));
        QCOMPARE(help[1]->text(), QStringLiteral("KALVENTOについて(&A)"));

        // The designed families, drawn by the installed IPA gothics.
        QCOMPARE(Button("Button1")->font().pixelSize(), 12);
        // pixelSize() checks the size that was asked for. QFontInfo checks the family that was
        // actually resolved, which differs when the asked family is not installed.
        QCOMPARE(QFontInfo(Button("Button1")->font()).family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(Button("Button3")->font().pixelSize(), 16);
        QCOMPARE(QFontInfo(Find<QLabel>("Label1")->font()).family(), QStringLiteral("IPAGothic"));
        QCOMPARE(QFontInfo(Find<QGroupBox>("GroupBox1")->font()).family(),
                 QStringLiteral("IPAGothic"));
        QCOMPARE(Find<TGauge>("Gauge1")->font().pixelSize(), 16);
    }

    // What assistive technologies read: the fields by their labels, the buttons by their
    // captions, the gauge as a progress bar with its percentage.
    void assistiveTechnologiesReadTheControls_data() {
        // The role is kept as an int, and cast back when compared.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("read");
        QTest::newRow("InpFile") << "InpFile" << int(QAccessible::EditableText) << "変換元：";
        QTest::newRow("OutFile") << "OutFile" << int(QAccessible::EditableText) << "変換後：";
        QTest::newRow("Button1") << "Button1" << int(QAccessible::Button) << "参照";
        QTest::newRow("Button3") << "Button3" << int(QAccessible::Button) << "変換開始";
        QTest::newRow("Button6") << "Button6" << int(QAccessible::Button) << "中　　止";
        QTest::newRow("RadioButton2") << "RadioButton2" << int(QAccessible::RadioButton) << "UNIX";
        // The gauge is read by a fixed name (進行状況) rather than by a caption.
        QTest::newRow("Gauge1") << "Gauge1" << int(QAccessible::ProgressBar) << "進行状況";
    }

    void assistiveTechnologiesReadTheControls() {
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, read);
        MakeWindow();
        QAccessibleInterface* control =
            QAccessible::queryAccessibleInterface(Find<QWidget>(name.toLatin1().constData()));
        // queryAccessibleInterface can return null; checking it first keeps a failure here from
        // crashing the next lines.
        QVERIFY(control != nullptr);
        QCOMPARE(int(control->role()), role);
        QCOMPARE(control->text(QAccessible::Name), read);
    }

    void theGaugeTellsItsValue() {
        TForm1& form = MakeWindow();
        QAccessibleInterface* gauge = QAccessible::queryAccessibleInterface(Find<TGauge>("Gauge1"));
        form.ShowProgress(50);
        // The spoken value carries the percent sign; the value interface gives the bare number on
        // a scale whose top is 100.
        QCOMPARE(gauge->text(QAccessible::Value), QStringLiteral("50%"));
        QVERIFY(gauge->valueInterface() != nullptr);
        QCOMPARE(gauge->valueInterface()->currentValue().toInt(), 50);
        QCOMPARE(gauge->valueInterface()->maximumValue().toInt(), 100);
        form.ShowProgress(100);
        QCOMPARE(gauge->text(QAccessible::Value), QStringLiteral("100%"));
    }

    void tabVisitsTheCheckedRadioButtonOnly() {
        TForm1& form = MakeWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Records the focused control, then presses Tab, nine times in all: the eight tab stops
        // and the wrap back to Button1. Each press goes to whatever has the focus at that moment.
        const auto tabOrder = [] {
            QStringList visited;
            for (int i = 0; i < 9; ++i) {
                visited << QApplication::focusWidget()->objectName();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            return visited;
        };
        // Only one radio button of the group is a stop. In an exclusive group Qt tabs to the
        // checked one and leaves the others to the arrow keys.
        QCOMPARE(tabOrder(), QStringList({"Button1", "Button2", "RadioButton1", "Button3",
                                          "Button4", "Button5", "InpFile", "OutFile", "Button1"}));
        QTest::mouseClick(Find<QRadioButton>("RadioButton3"), Qt::LeftButton);
        // The click moved the focus to RadioButton3, so the round has to start again from Button1
        // for its third stop to be comparable.
        Button("Button1")->setFocus();
        QCOMPARE(tabOrder()[2], QStringLiteral("RadioButton3"));
    }

    void radioButtonsChooseTheConvention() {
        TForm1& form = MakeWindow();
        auto* unix = Find<QRadioButton>("RadioButton2");
        // Clicking the already checked MS-DOS button keeps MsDos. The three buttons map to MsDos,
        // Unix and Macintosh in order.
        QTest::mouseClick(Find<QRadioButton>("RadioButton1"), Qt::LeftButton);
        QCOMPARE(form.GetOutputStyle(), TLineBreakStyle::MsDos);
        QTest::mouseClick(unix, Qt::LeftButton);
        QVERIFY(unix->isChecked());
        QVERIFY(!Find<QRadioButton>("RadioButton1")->isChecked());
        QCOMPARE(form.GetOutputStyle(), TLineBreakStyle::Unix);
        QTest::mouseClick(unix, Qt::LeftButton);  // the checked one: nothing changes
        QVERIFY(unix->isChecked());
        QTest::mouseClick(Find<QRadioButton>("RadioButton3"), Qt::LeftButton);
        QCOMPARE(form.GetOutputStyle(), TLineBreakStyle::Macintosh);
    }

    // Qt sees the program's name alone: an argument that looks like one of its options is the
    // window's, and Qt does not act on it.
    void qtOptionsOnTheCommandLineAreFileNames() {
        char program[] = "kalvento";
        char reverse[] = "-reverse";
        char other[] = "other.txt";
        char* argv[] = {program, reverse, other, nullptr};
        // argc 3 counts the program and two arguments; argv ends in a null, as a C main's does.
        TProgramArguments arguments(3, argv);
        // QApplication gets only the program's name, so "-reverse" (right-to-left layout in Qt's
        // own option set) never reaches it. The layout direction below stays left to right.
        QCOMPARE(arguments.QtArgc(), 1);
        QCOMPARE(arguments.QtArgv()[0], program);
        QCOMPARE(arguments.QtArgv()[1], nullptr);
        QCOMPARE(arguments.WindowArguments(), (std::vector<std::string>{"-reverse", "other.txt"}));
        TForm1& form = MakeWindow(arguments.WindowArguments());
        // The first window argument becomes the input name even though it starts with a dash.
        QCOMPARE(form.GetInputName(), std::string("-reverse"));
        QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    }

    void commandLineGivesTheFirstArgumentOnly() {
        // A name with raw high bytes, for a file that does not exist.
        const std::string oddName = "/tmp/no such \xFF\xFE file.txt";
        TForm1& form = MakeWindow({oddName, "second.txt"});
        QCOMPARE(form.GetInputName(), oddName);  // every byte survives the field
        // A name from the command line does not fill the output field; only a drop or 自動設定 derives
        // the output name.
        QCOMPARE(Edit("OutFile")->text(), QString());
        // The file does not exist, yet starting with it raises no notice and no error; nothing is
        // checked until an action needs the file.
        QVERIFY(FDesktop->Notices.isEmpty() && FDesktop->Errors.isEmpty());
    }

    void hostOperationsDriveTheControls() {
        TForm1& form = MakeWindow();
        // Running disables only the buttons. The fields, the radio buttons and the File menu stay
        // enabled, so the window can still be closed during a run.
        form.SetRunning(true);
        for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5"}) {
            QVERIFY2(!Button(name)->isEnabled(), name);
        }
        QVERIFY(Button("Button6")->isEnabled());
        QVERIFY(Edit("InpFile")->isEnabled() && Find<QRadioButton>("RadioButton2")->isEnabled());
        QVERIFY(form.menuBar()->actions()[0]->isEnabled());
        form.SetRunning(false);
        QVERIFY(Button("Button3")->isEnabled() && !Button("Button6")->isEnabled());

        auto* gauge = Find<TGauge>("Gauge1");
        // Paints are counted only once the window is exposed; before that, no paint event would
        // arrive at all.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TPaintCounter paints(gauge);
        form.ShowProgress(50);
        QCOMPARE(gauge->Progress(), 50);
        // The repaint is immediate rather than queued for the next round of events, since a run
        // may not return to the event loop for a long time.
        QCOMPARE(paints.Paints, 1);  // drawn before ShowProgress returned
        form.ShowProgress(50);
        // The same value again causes no paint.
        QCOMPARE(paints.Paints, 1);
        // Values are clamped to 0..100: 150 shows as 100 and -3 as 0.
        form.ShowProgress(150);
        QCOMPARE(gauge->Progress(), 100);
        form.ShowProgress(-3);
        QCOMPARE(gauge->Progress(), 0);

        // The status text keeps its trailing full-width space exactly.
        form.SetStatusText("変換中　");
        QCOMPARE(StatusText(), QStringLiteral("変換中　"));
        form.SetOutputName("/data/x_new.txt");
        QCOMPARE(Edit("OutFile")->text(), QStringLiteral("/data/x_new.txt"));
        form.MakeSound(TBeepKind::Warning);
        // MakeSound plays nothing here; the scripted desktop records the kind of sound asked for.
        QCOMPARE(FDesktop->Sounds, std::vector<TBeepKind>{TBeepKind::Warning});
    }

    // Disabled 参照 to 解析, then 中止 enabled; back 参照 to 解析, then 中止 disabled. The focus
    // goes from the button straight to 中止 and back, never through another control.
    void runningStateChangesInOrder() {
        TForm1& form = MakeWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The focus is put on 変換開始 before the log exists, so only the changes caused by SetRunning
        // are recorded.
        Button("Button3")->setFocus();
        TEventLog log(form);
        form.SetRunning(true);
        // Starting disables the five buttons in order, then enables 中止, and only then moves the
        // focus to it.
        QCOMPARE(log.Events,
                 (QStringList{"Button1 off", "Button2 off", "Button3 off", "Button4 off",
                              "Button5 off", "Button6 on", "focus on Button6"}));
        log.Events.clear();
        form.SetRunning(false);
        // Stopping enables the five buttons and moves the focus back to 変換開始 before 中止 is
        // disabled. Qt moves the focus off a control that is disabled while focused, so the
        // reverse order would pass it to whatever control follows 中止.
        QCOMPARE(log.Events, (QStringList{"Button1 on", "Button2 on", "Button3 on", "Button4 on",
                                          "Button5 on", "focus on Button3", "Button6 off"}));
    }

    void wholeConversionFromTheStartButton() {
        // The input mixes LF and CR LF and ends without a break. The output file already exists,
        // so the run must ask before replacing it; the scripted Yes allows it.
        const std::string input = FDir->Write("in.txt", "one\ntwo\r\nthree");
        const std::string output = FDir->Write("out.txt", "old");
        FDesktop->Answers = {TQuestionAnswer::Yes};
        MakeWindow({input});
        Edit("OutFile")->setText(Text(output));
        QTest::mouseClick(Find<QRadioButton>("RadioButton2"), Qt::LeftButton);
        QTest::mouseClick(Button("Button3"), Qt::LeftButton);

        // With UNIX chosen, both breaks become LF and nothing is added after "three".
        QCOMPARE(ReadBytes(output), std::string("one\ntwo\nthree"));
        QCOMPARE(
            FDesktop->Questions,
            QStringList{Text(output) + QStringLiteral(" は既に存在します。\r\n上書きしますか？")});
        QCOMPARE(FDesktop->Notices, QStringList{Text(texts::RunComplete)});
        // One sound for the overwrite question and one for the completion notice, in that order.
        QCOMPARE(FDesktop->Sounds,
                 (std::vector<TBeepKind>{TBeepKind::Question, TBeepKind::Information}));
        QCOMPARE(StatusText(), QStringLiteral("変換終了"));
        QCOMPARE(Find<TGauge>("Gauge1")->Progress(), 100);
        QVERIFY(Button("Button3")->isEnabled() && !Button("Button6")->isEnabled());
    }

    // While the run goes, the focus is on 中止; after it, back on 変換開始, never in 変換元,
    // where the next key would replace the name. Where the user put it meanwhile, it stays.
    void focusAfterARun_data() {
        QTest::addColumn<QString>("movedTo");
        QTest::addColumn<QString>("after");
        QTest::newRow("left on 中止") << ""
                                      << "Button3";
        QTest::newRow("clicked into 変換元") << "InpFile"
                                             << "InpFile";
        QTest::newRow("clicked on the unit") << "RadioButton2"
                                             << "RadioButton2";
    }

    void focusAfterARun() {
        QFETCH(QString, movedTo);
        QFETCH(QString, after);
        // Long enough for rounds of events during the run, in which the timer looks.
        const std::string input = FDir->Write("in.txt", MixedText(4 << 20));
        TForm1& form = MakeWindow({input});
        QVERIFY(QTest::qWaitForWindowActive(&form));
        Edit("OutFile")->setText(Text(FDir->Path("out.txt")));
        QWidget* focusedDuringTheRun = nullptr;
        // A zero timer fires in the first round of events after the run starts. The run starts
        // inside the key press below and returns only when it has finished, so this lambda runs in
        // the middle of the run.
        QTimer::singleShot(0, [&] {
            focusedDuringTheRun = QApplication::focusWidget();
            if (!movedTo.isEmpty()) {
                auto* target = Find<QWidget>(movedTo.toLatin1().constData());
                // The click at 4,4 lands near the start of a field's text. For InpFile, End then
                // moves the cursor to the end, so the "x" is appended rather than typed in front.
                QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, 4));
                if (movedTo == "InpFile") {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
                }
                QTest::keyClicks(QApplication::focusWidget(), "x");
            }
        });
        // With the focus on 変換開始, the Space below presses it as a user on the keyboard would.
        Button("Button3")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Button("Button3"), Qt::Key_Space);
        // The run ended normally: the moves made during it did not stop or disturb it.
        QCOMPARE(FDesktop->Notices, QStringList{Text(texts::RunComplete)});
        QCOMPARE(focusedDuringTheRun, Button("Button6"));
        QCOMPARE(QApplication::focusWidget()->objectName(), after);
        QVERIFY(!Edit("InpFile")->hasSelectedText());
        // The next key goes where the user was: a second run only from 変換開始.
        FDesktop->Answers = {TQuestionAnswer::No};
        // The next key goes to wherever the focus ended. Only on 変換開始 does it start a second run,
        // which asks about the existing out.txt and is refused by the scripted No. In InpFile it
        // types a space; on RadioButton2 it leaves the choice as it was.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(FDesktop->Questions.size(), movedTo.isEmpty() ? 1 : 0);
        if (movedTo == "InpFile") {
            QVERIFY(Edit("InpFile")->text().endsWith("x "));
        }
    }

    void stopDuringARun() {
        // 16 << 20 bytes, so that a stop clicked in the first round of events arrives long before
        // the run could end.
        const std::string content = MixedText(16 << 20);
        const std::string input = FDir->Write("big.txt", content);
        const std::string output = FDir->Path("out.txt");
        MakeWindow({input});
        Edit("OutFile")->setText(Text(output));
        bool sawRunningWindow = false;
        // Runs in the first round of events that the conversion lets through.
        QTimer::singleShot(0, FForm.get(), [&] {
            sawRunningWindow = !Button("Button3")->isEnabled() && Button("Button6")->isEnabled() &&
                               Edit("OutFile")->isEnabled() && StatusText() == "変換中　";
            QTest::mouseClick(Button("Button6"), Qt::LeftButton);
        });
        QTest::mouseClick(Button("Button3"), Qt::LeftButton);

        QVERIFY(sawRunningWindow);
        QCOMPARE(StatusText(), QStringLiteral("変換を中止しました。"));
        // The gauge returns to 0 after a stop, and no completion notice is given.
        QCOMPARE(Find<TGauge>("Gauge1")->Progress(), 0);
        QVERIFY(FDesktop->Notices.isEmpty());
        const std::string written = ReadBytes(output);
        // Whatever was written before the stop is kept rather than deleted. A size below the
        // input's shows the stop cut the run short; the input itself is untouched.
        QVERIFY(!written.empty());
        QVERIFY(written.size() < content.size());
        QCOMPARE(ReadBytes(input), content);
        QVERIFY(Button("Button3")->isEnabled() && !Button("Button6")->isEnabled());
    }

    // A run that waits for a FIFO's writer keeps the window alive: it repaints, and 中止 ends the
    // wait; what came before the wait is kept.
    void waitingOnAFifoKeepsTheWindowAlive() {
        const testing::TPipeProbe fifo(FDir->Path("fifo"));
        // The 11 bytes are written before the run starts. The run reads them and then waits on the
        // FIFO, which the probe keeps open for writing.
        QCOMPARE(::write(fifo.Descriptor(), "first line\n", 11), 11);
        const std::string output = FDir->Path("out.txt");
        MakeWindow({fifo.Path()});
        Edit("OutFile")->setText(Text(output));
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        auto* gauge = Find<TGauge>("Gauge1");
        TPaintCounter paints(gauge);
        bool repaintedWhileWaiting = false;
        // Checked every 5 ms from the window's own thread. Ticks arrive only while the run lets
        // events through, which here means while it waits on the FIFO.
        QTimer steps;
        steps.setInterval(5);
        connect(&steps, &QTimer::timeout, FForm.get(), [&] {
            if (fifo.Waiting() != 0) {
                return;  // the run has not yet taken what the FIFO holds
            }
            if (paints.Paints == 0) {
                // Once the FIFO has been read empty, the gauge is asked to repaint. A paint
                // counted at a later tick proves that events are handled during the wait.
                gauge->update();  // painted at the next round of events, if there is one
                return;
            }
            repaintedWhileWaiting = Button("Button6")->isEnabled();
            // Stopped before clicking, so no later tick clicks 中止 a second time.
            steps.stop();
            QTest::mouseClick(Button("Button6"), Qt::LeftButton);
        });
        steps.start();
        QTest::mouseClick(Button("Button3"), Qt::LeftButton);

        QVERIFY(repaintedWhileWaiting);
        QCOMPARE(StatusText(), QStringLiteral("変換を中止しました。"));
        // The line read before the wait is kept, with its LF turned into CR LF by the default
        // MS-DOS choice.
        QCOMPARE(ReadBytes(output), std::string("first line\r\n"));
        QVERIFY(Button("Button3")->isEnabled() && !Button("Button6")->isEnabled());
    }

    void closingDuringARunFinishesTheOutputFirst() {
        // Large enough that the exit chosen in the first round of events still finds the run
        // going.
        const std::string content = MixedText(3 << 20);
        const std::string input = FDir->Write("in.txt", content);
        const std::string output = FDir->Path("out.txt");
        TForm1& form = MakeWindow({input});
        Edit("OutFile")->setText(Text(output));
        bool closedWhileRunning = false;
        QTimer::singleShot(0, FForm.get(), [&] {
            closedWhileRunning = Button("Button6")->isEnabled();
            // The exit is triggered as the File menu would trigger it, during the run. The run
            // still writes the whole output before the window closes.
            FForm->MenuFileExit->trigger();
        });
        QTest::mouseClick(Button("Button3"), Qt::LeftButton);

        QVERIFY(closedWhileRunning);
        QVERIFY(!form.isVisible());
        QVERIFY(FDesktop->Notices.isEmpty());  // the closing box went by itself
        QCOMPARE(StatusText(), QStringLiteral("変換終了"));
        const std::string written = ReadBytes(output);
        // MixedText's LF and CR breaks each gain a byte under the default CR LF, so a whole output
        // is at least as long as the input.
        QVERIFY(written.size() >= content.size());
        QCOMPARE(written.substr(0, 40), content.substr(0, 40));
    }

    void closingWhenIdleEndsAtOnce() {
        TForm1& form = MakeWindow();
        FForm->MenuFileExit->trigger();
        // With no run going, Exit hides the window at once and asks nothing.
        QVERIFY(!form.isVisible());
        QVERIFY(FDesktop->Questions.isEmpty());
    }

    void dropTakesTheLastNameAndFillsAnEmptyOutput() {
        MakeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        const QString folder = Text(FDir->Path(""));
        // Of several names only the last is taken. The output field is empty, so it gets the
        // input's name with "_new" before the extension. The files do not need to exist.
        SendDrop({QUrl::fromLocalFile(folder + "a.txt"), QUrl::fromLocalFile(folder + "b.txt"),
                  QUrl::fromLocalFile(folder + "c d.txt")});
        QCOMPARE(Edit("InpFile")->text(), folder + "c d.txt");
        QCOMPARE(Edit("OutFile")->text(), folder + "c d_new.txt");

        // A single space is not empty, so a later drop leaves it as it is.
        Edit("OutFile")->setText(" ");
        SendDrop({QUrl::fromLocalFile(folder + "e.txt")});
        QCOMPARE(Edit("InpFile")->text(), folder + "e.txt");
        QCOMPARE(Edit("OutFile")->text(), QStringLiteral(" "));

        Edit("OutFile")->clear();
        std::filesystem::create_directory(FDir->Path("docs"));
        // A folder's name has no extension, so "_new" goes at the end: docs becomes docs_new.
        SendDrop({QUrl::fromLocalFile(folder + "docs")});
        QCOMPARE(Edit("InpFile")->text(), folder + "docs");
        QCOMPARE(Edit("OutFile")->text(), folder + "docs_new");

        // A name that is not UTF-8 arrives byte for byte, however long.
        const std::string oddName = FDir->Path(std::string(250, 'x') + "\xE9\xFF.txt");
        // Percent-encoding everything but '/' lets the URL carry the name's bytes whatever they
        // are. The window is expected to get back exactly the same bytes.
        SendDrop({QUrl::fromEncoded("file://" +
                                    QByteArray::fromStdString(oddName).toPercentEncoding("/"))});
        QCOMPARE(FForm->GetInputName(), oddName);
    }

    // Names are the locale's bytes: shown as their characters, found when typed, and the output
    // named by the locale's lead bytes (in Shift-JIS 予 ends in the byte of '\\'). Run again
    // under a Shift-JIS locale.
    void namesInTheLocalesCodeset() {
        // Only when KALVENTO_TEST_CODESET is set does the test check that it really runs under
        // that codeset.
        if (const char* expected = std::getenv("KALVENTO_TEST_CODESET")) {
            QCOMPARE(QString::fromStdString(SystemCodeset()), QString::fromLatin1(expected));
        }
        const std::string yotei = SystemNameCodec().IsUtf8() ? "予定" : "\x97\x5C\x92\xE8";
        // The file is created under the locale's bytes for its name. The CR-only content lets
        // analysis report Macintosh and the run produce CR LF.
        const std::string input = FDir->Write(yotei + ".txt", "a\rb\r");
        const QString folder = Text(FDir->Path(""));
        MakeWindow({input});
        QCOMPARE(Edit("InpFile")->text(), folder + "予定.txt");
        QTest::mouseClick(Button("Button4"), Qt::LeftButton);
        QCOMPARE(Edit("OutFile")->text(), folder + "予定_new.txt");
        // The field shows characters, while GetOutputName gives the locale's bytes for the same
        // name, with "_new" added after the last full character.
        QCOMPARE(FForm->GetOutputName(), FDir->Path(yotei + "_new.txt"));

        // Setting the text directly stands in for typing it. The name must still map back to the
        // file written above for analysis to read it.
        Edit("InpFile")->setText(folder + "予定.txt");  // typed or pasted
        QTest::mouseClick(Button("Button5"), Qt::LeftButton);
        QCOMPARE(FDesktop->Notices,
                 QStringList{CoreText(texts::AnalysisVerdict(TLineBreakStyle::Macintosh))});
        QTest::mouseClick(Button("Button3"), Qt::LeftButton);
        // A first run: the output does not exist yet, so nothing is asked, and each CR becomes CR
        // LF.
        QCOMPARE(ReadBytes(FDir->Path(yotei + "_new.txt")), std::string("a\r\nb\r\n"));
        FDesktop->Answers = {TQuestionAnswer::No};
        // A second run finds the output there, asks with the name in characters, and is refused by
        // the scripted No.
        QTest::mouseClick(Button("Button3"), Qt::LeftButton);
        QCOMPARE(FDesktop->Questions,
                 QStringList{folder + QStringLiteral(
                                          "予定_new.txt は既に存在します。\r\n上書きしますか？")});
    }

    void failingConversionShowsTheErrorReport_data() {
        // Each row gives the output name tried and the exact error text the desktop must show.
        // Relative names are placed inside the test's folder by the test below.
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder missing, at the start")
            << "missing folder/out.txt" << QStringLiteral("不正なファイル名です");
        QTest::newRow("disk full, during the copy")
            << "/dev/full" << QStringLiteral("I/O エラー (28)");
        // Never written through, as cp refuses to: the file it leads to is not made.
        QTest::newRow("a symbolic link to nothing")
            << "link.txt" << QStringLiteral("ファイルへのアクセスが拒否されました");
    }

    void failingConversionShowsTheErrorReport() {
        QFETCH(QString, output);
        QFETCH(QString, message);
        const std::string content = MixedText(100000);
        const std::string input = FDir->Write("in.txt", content);
        // Made for every row, so link.txt always points at a nowhere.txt that does not exist.
        std::filesystem::create_symlink(FDir->Path("nowhere.txt"), FDir->Path("link.txt"));
        MakeWindow({input});
        // Names starting with '/' are used as they are; any other is taken relative to the test's
        // folder.
        const QString outputName = output.startsWith('/') ? output : Text(FDir->Path("")) + output;
        Edit("OutFile")->setText(outputName);
        FDesktop->Answers = {TQuestionAnswer::Yes};  // /dev/full exists: the run asks first
        QTest::mouseClick(Button("Button3"), Qt::LeftButton);
        // Exactly one error box per failed run, with the row's text. The buttons return to idle
        // and the input is untouched.
        QCOMPARE(FDesktop->Errors, QStringList{message});
        QVERIFY(Button("Button3")->isEnabled() && !Button("Button6")->isEnabled());
        QCOMPARE(ReadBytes(input), content);
        // Even the symbolic-link row leaves the file it points at uncreated.
        QVERIFY(!std::filesystem::exists(FDir->Path("nowhere.txt")));

        // The status bar says what happened, as the box did.
        QCOMPARE(StatusText(), message);

        // The window goes on: the next action works.
        FDesktop->Answers.clear();
        Edit("OutFile")->setText(Text(FDir->Path("out.txt")));
        QTest::mouseClick(Button("Button3"), Qt::LeftButton);
        // The successful run adds no error; the earlier one is still the only entry.
        QCOMPARE(FDesktop->Errors.size(), 1);
        QCOMPARE(StatusText(), QStringLiteral("変換終了"));
        // The first 20 bytes are 'a's with no break, so they match whatever convention is chosen.
        QCOMPARE(ReadBytes(FDir->Path("out.txt")).substr(0, 20),
                 std::string(content.substr(0, 20)));

        // Failed again after a run that ended well: the status bar no longer says it ended well.
        Edit("OutFile")->setText(outputName);
        FDesktop->Answers = {TQuestionAnswer::Yes};
        QTest::mouseClick(Button("Button3"), Qt::LeftButton);
        // The failed run after a good one replaces 変換終了 with its own message.
        QCOMPARE(FDesktop->Errors.size(), 2);
        QCOMPARE(StatusText(), message);
    }

    // A run refused or declined says so too, never what the run before it did.
    void statusBarTellsHowTheRunEnded() {
        MakeWindow({FDir->Write("in.txt", "a\n")});
        Edit("OutFile")->setText(Text(FDir->Path("out.txt")));
        QTest::mouseClick(Button("Button3"), Qt::LeftButton);
        QCOMPARE(StatusText(), QStringLiteral("変換終了"));
        Edit("InpFile")->clear();
        QTest::mouseClick(Button("Button3"), Qt::LeftButton);
        // A run refused for lack of an input reports that refusal in the status bar.
        QCOMPARE(StatusText(), QStringLiteral("変換元ファイルが指定されていません。"));
        Edit("InpFile")->setText(Text(FDir->Path("in.txt")));
        FDesktop->Answers = {TQuestionAnswer::No};  // out.txt is there now: not replaced
        QTest::mouseClick(Button("Button3"), Qt::LeftButton);
        QCOMPARE(FDesktop->Questions.size(), 1);
        // A run declined at the overwrite question leaves the status bar empty rather than keeping
        // the earlier 変換終了.
        QCOMPARE(StatusText(), QString());
    }

    void analyseAndAutoSetFromTheirButtons() {
        MakeWindow({FDir->Write("memo.txt", "a\rb\r")});
        Edit("OutFile")->setText("typed");
        QTest::mouseClick(Button("Button5"), Qt::LeftButton);
        QCOMPARE(FDesktop->Notices,
                 QStringList{Text(texts::AnalysisVerdict(TLineBreakStyle::Macintosh))});
        QCOMPARE(Edit("OutFile")->text(), QStringLiteral("typed"));
        QTest::mouseClick(Button("Button4"), Qt::LeftButton);
        // 自動設定 replaces even a typed output name with the input's name plus "_new".
        QCOMPARE(Edit("OutFile")->text(), Text(FDir->Path("memo_new.txt")));
        // One Information sound over both actions.
        QCOMPARE(FDesktop->Sounds, std::vector<TBeepKind>{TBeepKind::Information});
    }

    void browseDialogsFillTheFields() {
        MakeWindow({"start.txt"});
        // One scripted choice: the first dialog gets it, and a later dialog finds none and counts
        // as cancelled.
        FDesktop->ChosenFiles = {"/data/chosen.txt"};
        QTest::mouseClick(Button("Button1"), Qt::LeftButton);
        QCOMPARE(Edit("InpFile")->text(), QStringLiteral("/data/chosen.txt"));
        QTest::mouseClick(Button("Button1"), Qt::LeftButton);  // cancelled
        QCOMPARE(Edit("InpFile")->text(), QStringLiteral("/data/chosen.txt"));
        QTest::mouseClick(Button("Button2"), Qt::LeftButton);

        // Every press of a browse button opens a dialog, cancelled or not: two for the input, one
        // for the output.
        QCOMPARE(FDesktop->FileDialogs.size(), 3u);
        // The input dialog starts from the field's current name and has no title of its own.
        QCOMPARE(FDesktop->FileDialogs[0].InitialName, QStringLiteral("start.txt"));
        QCOMPARE(FDesktop->FileDialogs[0].Title, QString());
        // Qt's own words for every file, in its Japanese translation.
        QCOMPARE(FDesktop->FileDialogs[0].Filter, QStringLiteral("すべてのファイル(*)"));
        QCOMPARE(FDesktop->FileDialogs[2].Title, QStringLiteral("変換後ファイル名"));
        // The output field is empty, so its dialog starts with no name.
        QCOMPARE(FDesktop->FileDialogs[2].InitialName, QString());
    }

    void helpOpensTheFileBesideTheProgram() {
        TForm1& form = MakeWindow();
        // The folder always ends in a slash, so file names are appended to it directly.
        QCOMPARE(form.ExeDir(), QCoreApplication::applicationDirPath() + "/");
        form.MenuHelpHelp->trigger();
        QCOMPARE(FDesktop->ShownTextFiles.size(), size_t{1});
        // The help file is the text file beside the program, shown with that folder as the working
        // folder.
        QCOMPARE(FDesktop->ShownTextFiles[0].Path, form.ExeDir() + "kalvento.txt");
        QCOMPARE(FDesktop->ShownTextFiles[0].WorkingFolder, form.ExeDir());
        QVERIFY(FDesktop->Errors.isEmpty());
    }

    // Help > Help looks for the file first: not beside the program, a folder of that name or a
    // link to nothing, and no viewer is asked for. Run where the help file lies beside the
    // program, the test runs again as a copy of this program alone in a folder of its own.
    void helpWithoutTheFileStartsNoViewer() {
        TForm1& form = MakeWindow();
        const QString help = form.ExeDir() + "kalvento.txt";
        // If the help file lies beside the test program, it cannot be taken away here. The test
        // then runs a copy of the program from a new folder, where no help file lies beside it.
        if (QFileInfo::exists(help)) {
            const QString program = QCoreApplication::applicationFilePath();
            // The temporary folder is made beside the program, so that a hard link is possible,
            // and is deleted with its contents when the test returns.
            QTemporaryDir alone(QFileInfo(program).path() + "/alone-XXXXXX");
            QVERIFY(alone.isValid());
            const QString copy = alone.filePath(QFileInfo(program).fileName());
            // A hard link is tried first; if it fails, for instance across file systems, the
            // program is copied instead.
            QVERIFY(::link(QFile::encodeName(program), QFile::encodeName(copy)) == 0 ||
                    QFile::copy(program, copy));
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedChannels);
            // Only this slot runs in the copy. ForwardedChannels passes its output through to this
            // run's output.
            run.start(copy, {"helpWithoutTheFileStartsNoViewer"});
            QVERIFY(run.waitForFinished(60000));
            QCOMPARE(run.exitStatus(), QProcess::NormalExit);
            // The copy's own checks decide: a normal exit with code 0 means all of them passed.
            QCOMPARE(run.exitCode(), 0);
            return;
        }
        // Three cases in turn: no file, a folder named kalvento.txt, and a link to gone.txt, which
        // does not exist. Each must start no viewer and show no message.
        form.MenuHelpHelp->trigger();
        QVERIFY(QDir().mkdir(help));
        form.MenuHelpHelp->trigger();
        QVERIFY(QDir().rmdir(help));
        QVERIFY(QFile::link(form.ExeDir() + "gone.txt", help));
        form.MenuHelpHelp->trigger();
        QVERIFY(QFile::remove(help));
        QCOMPARE(FDesktop->ShownTextFiles.size(), size_t{0});
        QVERIFY(FDesktop->Errors.isEmpty() && FDesktop->Notices.isEmpty());
        // Once it is there, the same window shows it.
        QFile file(help);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The same window, with no restart, finds the file once it exists: the lookup happens on
        // each trigger.
        form.MenuHelpHelp->trigger();
        QCOMPARE(FDesktop->ShownTextFiles.size(), size_t{1});
        QVERIFY(QFile::remove(help));
    }

    void aboutBoxComesBackFromTheTaskBar() {
        TForm1& form = MakeWindow();
        // A title alone: no window menu and no button on the title bar. What an X window manager
        // is asked for, and what openbox makes of it, is checked under openbox (OpenboxTest.sh).
        const Qt::WindowFlags flags = FAbout->windowFlags();
        // CustomizeWindowHint makes Qt take only the hints given. With only the title hint, none
        // of the title-bar buttons below is asked for.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint));
        for (const Qt::WindowType button :
             {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
              Qt::WindowCloseButtonHint, Qt::WindowContextHelpButtonHint}) {
            QVERIFY(!flags.testFlag(button));
        }
        // A window manager that keeps its own buttons may still minimise it.
        form.MenuHelpAbout->trigger();
        QVERIFY(QTest::qWaitForWindowActive(FAbout.get()));
        FAbout->showMinimized();
        // Polled, because minimising completes through the window system's events.
        QTRY_VERIFY(FAbout->isMinimized());
        form.activateWindow();
        form.MenuHelpAbout->trigger();
        // Triggering About again brings the box back from its minimised state and activates it,
        // rather than leaving it in the task bar.
        QVERIFY(!FAbout->isMinimized());
        QVERIFY(QTest::qWaitForWindowActive(FAbout.get()));
    }

    // At its designed place where the screen has room for it; else wholly on the screen, or at
    // its top left when the screen is smaller than the window. Run on several screens.
    void windowLiesOnTheScreen() {
        TForm1& form = MakeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect area = form.screen()->availableGeometry();
        const QRect frame = form.frameGeometry();
        // frameGeometry includes the window manager's frame, so the designed place 200,106 is the
        // frame's top-left, not the client area's.
        if (area.contains(QRect(QPoint(200, 106), frame.size()))) {
            QCOMPARE(frame.topLeft(), QPoint(200, 106));
        } else if (frame.width() <= area.width() && frame.height() <= area.height()) {
            // On failure, the message gives the frame's position and size.
            QVERIFY2(area.contains(frame), qPrintable(QString("%1,%2 %3x%4")
                                                          .arg(frame.x())
                                                          .arg(frame.y())
                                                          .arg(frame.width())
                                                          .arg(frame.height())));
        } else {
            QCOMPARE(frame.topLeft(), area.topLeft());
        }
    }

    void placingInsideTheArea_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("place");
        // The area starts 30 px down, as under a panel, and ends at x 1000 and y 730.
        const QRect area(0, 30, 1000, 700);  // a panel above
        QTest::newRow("inside stays") << QRect(200, 106, 663, 400) << QPoint(200, 106);
        // 500 + 663 passes 1000, so x becomes 1000 − 663 = 337. Likewise 400 + 400 passes 730
        // below, so y becomes 730 − 400 = 330.
        QTest::newRow("off the right") << QRect(500, 106, 663, 400) << QPoint(337, 106);
        QTest::newRow("off the bottom") << QRect(200, 400, 663, 400) << QPoint(200, 330);
        QTest::newRow("under the panel") << QRect(200, 0, 663, 400) << QPoint(200, 30);
        QTest::newRow("exactly the area") << QRect(0, 30, 1000, 700) << QPoint(0, 30);
        // One pixel too wide or too tall for the area: the frame goes to the area's top-left,
        // 0,30.
        QTest::newRow("too wide") << QRect(200, 106, 1001, 400) << QPoint(0, 30);
        QTest::newRow("too tall") << QRect(200, 106, 663, 701) << QPoint(0, 30);
    }

    void placingInsideTheArea() {
        QFETCH(QRect, frame);
        QFETCH(QPoint, place);
        QCOMPARE(PlaceInside(frame, QRect(0, 30, 1000, 700)), place);
    }

    void framesAreCentredNotClientAreas() {
        // A client of 200 x 100 in a frame 1 px wide with a 20 px title bar, on 1000 x 800.
        const QPoint origin =
            CentredFrameOrigin(QSize(200, 100), QMargins(1, 20, 1, 1), QRect(0, 0, 1000, 800));
        // The frame is 200 + 1 + 1 = 202 wide and 100 + 20 + 1 = 121 tall. QRect's centre of the
        // screen is 499,399, so the origin has to be 399,339.
        const QRect frame(origin, QSize(202, 121));
        QCOMPARE(frame.center(), QRect(0, 0, 1000, 800).center());
    }

    void fusionWhateverStyleTheDesktopWouldChoose() {
        // The tests run with QT_STYLE_OVERRIDE=Windows, as a desktop's theme might set it.
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    }

    // The desktop's colours, light or dark, as its theme gives them at the start: the form in
    // the button face, the gauge's text readable over its bar and over the rest.
    void readableInTheDesktopsPalette_data() {
        QTest::addColumn<QPalette>("colours");
        // The light palette is the style's standard one; the dark palette comes from DarkPalette.
        QTest::newRow("light") << QApplication::style()->standardPalette();
        QTest::newRow("dark") << DarkPalette();
    }

    void readableInTheDesktopsPalette() {
        QFETCH(QPalette, colours);
        const QPalette before = QApplication::palette();
        // QCOMPARE and QVERIFY return from the slot on failure; the guard restores the
        // application's palette even then, so later tests are not drawn in this one.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QApplication::setPalette(colours);
        TForm1& form = MakeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QColor face = colours.color(QPalette::Button);
        const QColor base = colours.color(QPalette::Base);
        const QColor bar = Qt::blue;

        const QImage window = form.grab().toImage();
        const QWidget* canvas = Find<QWidget>("Canvas");
        // A point of the canvas with no control on it shows the palette's Button colour.
        QCOMPARE(window.pixelColor(canvas->mapTo(&form, QPoint(10, 200))), face);
        const QRect label1(Find<QLabel>("Label1")->mapTo(&form, QPoint()),
                           Find<QLabel>("Label1")->size());
        // 4.5 is the contrast the label's text has to reach against the face.
        QVERIFY(MostContrast(window, label1, face) >= 4.5);

        auto* gauge = Find<TGauge>("Gauge1");
        form.ShowProgress(50);  // "50%" stands across the bar's end
        const QImage shot = gauge->grab().toImage();
        // The inner rectangle leaves out the gauge's 1 px frame. At 50 the bar covers its left
        // half, ending at end.
        const QRect inner = gauge->rect().adjusted(1, 1, -1, -1);
        const int end = inner.left() + inner.width() / 2;
        const int middle = inner.center().y();
        // Two pixels from the left the bar is blue; two pixels from the right the palette's Base
        // shows.
        QCOMPARE(shot.pixelColor(inner.left() + 2, middle), bar);
        QCOMPARE(shot.pixelColor(inner.right() - 2, middle), base);
        // The text must stand out over the bar in the 30 px left of the bar's end, and over Base
        // in the 30 px right of it.
        QVERIFY(MostContrast(shot, QRect(end - 30, inner.top(), 30, inner.height()), bar) >= 4.5);
        QVERIFY(MostContrast(shot, QRect(end, inner.top(), 30, inner.height()), base) >= 4.5);
        // The frame stands out from the form around it.
        QVERIFY(ContrastRatio(shot.pixelColor(0, middle), face) >= 3);

        // The checked radio button's dot stands out in its circle as the label's text does.
        auto* radio = Find<QRadioButton>("RadioButton1");
        QStyleOptionButton option;
        option.initFrom(radio);
        // The indicator's rectangle comes from the style, which draws it, so the circle is found
        // wherever the style places it.
        const QRect circle =
            radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
        const QImage button = radio->grab().toImage();
        const QColor dot = button.pixelColor(circle.center());
        // Three tenths of the circle's width right of the centre lies beyond the dot but inside
        // the rim. For a 20 px circle that is 6 px right of the centre.
        const QColor inside =
            button.pixelColor(circle.center() + QPoint(circle.width() * 3 / 10, 0));
        // The label's area starts two pixels right of the circle.
        const QRect label = radio->rect().adjusted(circle.right() + 2, 0, 0, 0);
        // The circle's inside is a shade off the face the label stands on: within a tenth.
        QVERIFY2(ContrastRatio(dot, inside) >= MostContrast(button, label, face) * 0.9,
                 qPrintable(QString("dot %1 in %2").arg(dot.name(), inside.name())));
    }

    // Its frame is centred, not its client area: the frame's margins are known from the main
    // window, which the same window manager has framed.
    void aboutBoxIsCentredByItsFrame() {
        // The margins stand for a frame 1 px wide with a 20 px title bar. geometry() is the client
        // area, so adding them gives the frame that must be centred.
        const QMargins frame(1, 20, 1, 1);
        FAbout->ShowAbout(frame);
        const QRect area = FAbout->screen()->availableGeometry();
        QCOMPARE(FAbout->geometry().marginsAdded(frame).center(), area.center());
    }

    void aboutBoxIsOneAndKeepsItsPlace() {
        TForm1& form = MakeWindow();
        // Two triggers in a row must still leave a single visible about box.
        form.MenuHelpAbout->trigger();
        form.MenuHelpAbout->trigger();
        int shown = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Counts visible top-level windows of the about box's type.
            shown += qobject_cast<TForm2*>(window) != nullptr && window->isVisible() ? 1 : 0;
        }
        QCOMPARE(shown, 1);
        QVERIFY(QTest::qWaitForWindowActive(FAbout.get()));
        QCOMPARE(QApplication::focusWidget(), FAbout->Button1);
        QCOMPARE(FAbout->windowTitle(), QStringLiteral("KALVENTOについて"));
        // The about box keeps its designed size.
        QCOMPARE(FAbout->size(), QSize(343, 186));

        // Escape does not close the box; only its button, pressed here with Return, does.
        QTest::keyClick(FAbout->Button1, Qt::Key_Escape);
        QVERIFY(FAbout->isVisible());
        FAbout->move(40, 50);
        // The position is read back after the move, so the comparison uses what the window system
        // actually applied.
        const QPoint moved = FAbout->geometry().topLeft();
        QTest::keyClick(FAbout->Button1, Qt::Key_Return);
        QVERIFY(!FAbout->isVisible());
        form.MenuHelpAbout->trigger();
        QVERIFY(FAbout->isVisible());
        // Closed and shown again, the box keeps where the user put it rather than being centred
        // anew.
        QCOMPARE(FAbout->geometry().topLeft(), moved);

        // The main window stays usable meanwhile, and closing it ends the program anyway.
        QTest::mouseClick(Find<QRadioButton>("RadioButton2"), Qt::LeftButton);
        QCOMPARE(form.GetOutputStyle(), TLineBreakStyle::Unix);
        form.MenuFileExit->trigger();
        QVERIFY(!form.isVisible());
    }
};

KALVENTO_WINDOW_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
