#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <optional>
#include <string>
#include <vector>

#include "core/actions/ConversionHost.h"

class QAction;
class QApplication;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace kalvento {

class TDesktop;
class TGauge;

// The main window: two name fields, the output's convention, the buttons that start the core's
// work, a progress gauge and a status bar. It is the core's host: the core reads the fields and
// reports through it, and it hands every action's work to the core.
class TForm1 final : public QMainWindow, public TConversionHost {
    Q_OBJECT

public:
    // Arguments are the command line's, without the program's own name; only the first counts.
    TForm1(TDesktop& desktop, const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls and the menu, in the order the form makes them.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TGauge* Gauge1 = nullptr;
    QLineEdit* InpFile = nullptr;
    QLineEdit* OutFile = nullptr;
    QPushButton* Button6 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* MenuFile = nullptr;
    QMenu* MenuOpt = nullptr;
    QAction* MenuFileExit = nullptr;
    QMenu* MenuHelp = nullptr;
    QAction* MenuHelpHelp = nullptr;
    QAction* MenuHelpAbout = nullptr;

    // The handlers, one per user action.
    void FormCreate(const std::vector<std::string>& arguments);
    void FormDropFiles(const std::vector<std::string>& names);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void MenuFileExitClick();
    void MenuHelpHelpClick();
    void MenuHelpAboutClick();

    // The program's folder, ending with its separator; the help file lies there.
    const QString& ExeDir() const { return FExeDir; }

    // TConversionHost
    std::string GetInputName() const override;
    std::string GetOutputName() const override;
    void SetOutputName(std::string_view name) override;
    TLineBreakStyle GetOutputStyle() const override;
    void SetStatusText(std::string_view text) override;
    void ShowProgress(int percent) override;
    void ShowNotice(std::string_view text) override;
    TQuestionAnswer AskYesNo(std::string_view text) override;
    void MakeSound(TBeepKind kind) override;
    void SetRunning(bool running) override;
    void ProcessPendingEvents() override;
    int PendingEventsInterval() const override;
    bool StopRequested() const override { return FStopRequested; }
    void ClearStopRequest() override { FStopRequested = false; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenu();
    void CreateControls();
    void CreateStatusBar();
    void ArrangeTabOrder();
    void ConnectHandlers();
    void PlaceWindow();
    QRect AvailableArea() const;
    void KeepFrameOnScreen();

    // Runs one action's work; a failure ends it in the error report, never in the event loop,
    // and its message is given back.
    template <class TWork>
    std::optional<QString> RunAction(TWork&& work);
    // The status bar shows the text, at once.
    void ShowStatus(const QString& text);
    void ReportError(const QString& message);
    // Of the three radio buttons only the checked one is a tab stop.
    void UpdateRadioTabStops();

    TDesktop& FDesktop;
    bool FStopRequested = false;
    QString FExeDir;
    QLabel* FStatusText = nullptr;
    bool FRunning = false;
    bool FEnding = false;  // the window was closed during a run; end when it returns
    QElapsedTimer FEventClock;
    QPushButton* FFocusBeforeRun = nullptr;
    bool FHoldingFocus = false;      // the running state is being set: no focus moves by itself
    bool FPlacementSettled = false;  // activated once: no more corrections of its place
};

// The one main window, while the program runs.
extern TForm1* Form1;

// What start-up sets on the application before the first window: title, icon, fonts, Qt's
// Japanese texts.
void PrepareApplication(QApplication& application);

// The program: makes the windows, runs the event loop until the main window closes, returns 0.
int StartProgram(int argc, char** argv);

}  // namespace kalvento
