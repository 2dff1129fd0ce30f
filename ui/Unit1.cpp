#include "ui/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTranslator>
#include <QUrl>
#include <QWindow>
#include <optional>

#include "core/Version.h"
#include "core/actions/ConversionRun.h"
#include "core/actions/CoreTexts.h"
#include "core/actions/LineBreakAnalysis.h"
#include "core/actions/OutputNaming.h"
#include "core/actions/ProcessSetup.h"
#include "core/file/FileErrors.h"
#include "core/text/TextBuffer.h"
#include "ui/Desktop.h"
#include "ui/Fonts.h"
#include "ui/Gauge.h"
#include "ui/NameText.h"
#include "ui/PlatformStart.h"
#include "ui/ProgramArguments.h"
#include "ui/RadioButton.h"
#include "ui/SystemDesktop.h"
#include "ui/Unit2.h"
#include "ui/WindowPlacement.h"

// The icons are compiled into this static library, whose linker keeps them only when asked.
static void InitialiseResources() {
    Q_INIT_RESOURCE(resources);
}

namespace kalvento {

TForm1* Form1 = nullptr;

namespace {

// An output that the run left alone (a dangling link where the name was, a file that took the
// name after the question) is shown as the file layer's failure to open it: access denied for
// a link, the sharing conflict for a file that another program got to first.
EInOutError FailureOf(TLeftAlone reason) {
    const int code =
        reason == TLeftAlone::ChangedDuringTheRun ? SharingViolationCode : AccessDeniedCode;
    return NumberedError(code).About(TFileRole::Output);
}

constexpr QSize ClientSize(663, 360);  // the canvas and the status bar, below the menu bar
constexpr int StatusBarHeight = 25;
constexpr QPoint WindowPlace(200, 106);
const QString HelpFileName = QStringLiteral("kalvento.txt");

// Qt's "All Files (*)", in Qt's own translation, as its file dialog names it.
QString AllFilesFilter() {
    return QCoreApplication::translate("QFileDialog", "All Files (*)");
}

// A box's text on the status bar's one line: its lines joined, without the spaces that frame
// them in the box.
QString OneLine(const QString& text) {
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    for (QString& line : lines) {
        line = line.trimmed();
    }
    lines.removeAll(QString());
    return lines.join(u' ');
}

// A run looks at the clock after every 1024 bytes it writes and lets events through once 15 ms
// have passed: often enough for a stop click and for painting, rarely enough to cost nothing
// per byte (one round of events costs a poll of the window system, a clock read 30 ns).
constexpr int EventCheckInterval = 1024;
constexpr qint64 EventPeriodMilliseconds = 15;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(true);  // Enter presses the button that has the focus
    return button;
}

QRadioButton* MakeRadioButton(QWidget* parent, const char* name, const QString& caption,
                              const QRect& geometry) {
    auto* radio = new TRadioButton(caption, parent);
    radio->setObjectName(QLatin1String(name));
    radio->setGeometry(geometry);
    radio->setFont(PixelFont(FixedGothic, 16));
    return radio;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QPoint& place) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(PixelFont(FixedGothic, 16));
    label->move(place);
    label->adjustSize();
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QRect& geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    edit->setAcceptDrops(false);  // a drop anywhere, here too, is a drop on the window
    return edit;
}

// The raw bytes of a local file's name: a URL carries them percent-encoded, whatever they are.
std::string LocalFileBytes(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

}  // namespace

TForm1::TForm1(TDesktop& desktop, const std::vector<std::string>& arguments, QWidget* parent)
    : QMainWindow(parent), FDesktop(desktop) {
    CreateMenu();
    CreateControls();
    CreateStatusBar();
    ArrangeTabOrder();
    ConnectHandlers();
    PlaceWindow();
    FormCreate(arguments);
}

TForm1::~TForm1() = default;

void TForm1::CreateMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setFont(QApplication::font(MainMenu1));
    MenuFile = MainMenu1->addMenu(QStringLiteral("ファイル(&F)"));
    MenuFile->setObjectName(QStringLiteral("MenuFile"));
    MenuFileExit = MenuFile->addAction(QStringLiteral("終了(&X)"));
    MenuFileExit->setObjectName(QStringLiteral("MenuFileExit"));
    MenuOpt = MainMenu1->addMenu(QStringLiteral("オプション(&O)"));
    MenuOpt->setObjectName(QStringLiteral("MenuOpt"));
    MenuOpt->menuAction()->setEnabled(false);
    MenuHelp = MainMenu1->addMenu(QStringLiteral("ヘルプ(&H)"));
    MenuHelp->setObjectName(QStringLiteral("MenuHelp"));
    MenuHelpHelp = MenuHelp->addAction(QStringLiteral("ヘルプ(&H)"));
    MenuHelpHelp->setObjectName(QStringLiteral("MenuHelpHelp"));
    MenuHelpAbout = MenuHelp->addAction(QStringLiteral("KALVENTOについて(&A)"));
    MenuHelpAbout->setObjectName(QStringLiteral("MenuHelpAbout"));
}

void TForm1::CreateControls() {
    setFont(PixelFont(ProportionalGothic, 12));
    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("Canvas"));
    canvas->setFixedSize(ClientSize.width(), ClientSize.height() - StatusBarHeight);

    Label1 = MakeLabel(canvas, "Label1", QStringLiteral("変換元："), {24, 48});
    Label2 = MakeLabel(canvas, "Label2", QStringLiteral("変換後："), {24, 88});
    Gauge1 = new TGauge(canvas);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(96, 296, 481, 25);
    Gauge1->setFont(PixelFont(ProportionalGothic, 16));
    Button1 = MakeButton(canvas, "Button1", QStringLiteral("参照"), {528, 48, 49, 22});
    Button2 = MakeButton(canvas, "Button2", QStringLiteral("参照"), {528, 88, 49, 22});
    GroupBox1 = new QGroupBox(QStringLiteral("出力先改行形式"), canvas);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(96, 144, 193, 121);
    GroupBox1->setFont(PixelFont(FixedGothic, 16));
    RadioButton1 = MakeRadioButton(GroupBox1, "RadioButton1", QStringLiteral("MS-DOS (Windows)"),
                                   {16, 32, 161, 17});
    RadioButton2 =
        MakeRadioButton(GroupBox1, "RadioButton2", QStringLiteral("UNIX"), {16, 56, 113, 17});
    RadioButton3 =
        MakeRadioButton(GroupBox1, "RadioButton3", QStringLiteral("Machintosh"), {16, 80, 113, 17});
    RadioButton1->setChecked(true);
    Button3 = MakeButton(canvas, "Button3", QStringLiteral("変換開始"), {432, 184, 145, 49});
    Button3->setFont(PixelFont(ProportionalGothic, 16));
    Button4 = MakeButton(canvas, "Button4", QStringLiteral("自動設定"), {584, 88, 65, 22});
    Button5 = MakeButton(canvas, "Button5", QStringLiteral("解　析"), {344, 200, 73, 33});
    InpFile = MakeEdit(canvas, "InpFile", {96, 48, 425, 20});
    OutFile = MakeEdit(canvas, "OutFile", {96, 88, 425, 20});
    Label1->setBuddy(InpFile);  // the fields' names for assistive technologies
    Label2->setBuddy(OutFile);
    Button6 = MakeButton(canvas, "Button6", QStringLiteral("中　　止"), {432, 248, 145, 25});
    Button6->setEnabled(false);

    // The controls keep their places; a window smaller than they need shows scroll bars.
    auto* clientArea = new QScrollArea;
    clientArea->setObjectName(QStringLiteral("ClientArea"));
    clientArea->setFrameShape(QFrame::NoFrame);
    clientArea->setFocusPolicy(Qt::NoFocus);
    clientArea->setWidget(canvas);
    setCentralWidget(clientArea);
}

void TForm1::CreateStatusBar() {
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFont(QApplication::font(StatusBar1));
    StatusBar1->setFixedHeight(StatusBarHeight);
    StatusBar1->setSizeGripEnabled(true);
    // A widget of its own, so that menu hovering cannot wipe the text as it does messages.
    FStatusText = new QLabel;
    FStatusText->setObjectName(QStringLiteral("StatusText"));
    FStatusText->setFont(QApplication::font(StatusBar1));
    StatusBar1->addWidget(FStatusText, 1);
}

void TForm1::ArrangeTabOrder() {
    QWidget* const order[] = {Button1, Button2, RadioButton1, RadioButton2, RadioButton3, Button3,
                              Button4, Button5, InpFile,      OutFile,      Button6};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    UpdateRadioTabStops();
    Button1->setFocus();
}

void TForm1::ConnectHandlers() {
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);
    connect(RadioButton3, &QRadioButton::clicked, this, &TForm1::RadioButton3Click);
    for (QRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3}) {
        connect(radio, &QRadioButton::toggled, this, &TForm1::UpdateRadioTabStops);
    }
    connect(MenuFileExit, &QAction::triggered, this, &TForm1::MenuFileExitClick);
    connect(MenuHelpHelp, &QAction::triggered, this, &TForm1::MenuHelpHelpClick);
    connect(MenuHelpAbout, &QAction::triggered, this, &TForm1::MenuHelpAboutClick);
}

void TForm1::PlaceWindow() {
    setWindowTitle(QStringLiteral("KALVENTO"));
    // The button face of whatever palette the desktop gives, now and after it changes.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(ClientSize.width(), ClientSize.height() + MainMenu1->sizeHint().height());
    // The frame is not known before the window manager has framed the window: the client's size
    // stands in for it now, and the first moves correct the place once it is known.
    move(PlaceInside(QRect(WindowPlace, size()), AvailableArea()));
}

QRect TForm1::AvailableArea() const {
    const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    return shownOn != nullptr ? shownOn->availableGeometry() : QRect(QPoint(), size());
}

void TForm1::KeepFrameOnScreen() {
    const QRect frame = frameGeometry();
    const QPoint inside = PlaceInside(frame, AvailableArea());
    if (inside != frame.topLeft()) {
        move(inside);
    }
}

void TForm1::FormCreate(const std::vector<std::string>& arguments) {
    setAcceptDrops(true);
    FExeDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    if (!arguments.empty()) {
        InpFile->setText(BytesToText(arguments.front()));
    }
}

void TForm1::FormDropFiles(const std::vector<std::string>& names) {
    RunAction([&] {
        for (const std::string& name : names) {
            InpFile->setText(BytesToText(name));
        }
        FillEmptyOutputName(*this);
    });
}

void TForm1::Button1Click() {
    RunAction([this] {
        InpFile->setText(FDesktop.ChooseInputFile(this, AllFilesFilter(), InpFile->text()));
    });
}

void TForm1::Button2Click() {
    RunAction([this] {
        OutFile->setText(FDesktop.ChooseOutputFile(this, QStringLiteral("変換後ファイル名"),
                                                   AllFilesFilter(), OutFile->text()));
    });
}

void TForm1::Button3Click() {
    // The classic 128-byte blocks, whatever the default.
    std::optional<TRunOutcome> outcome;
    const std::optional<QString> failure = RunAction([this, &outcome] {
        outcome = RunConversion(*this, {.BlockSize = TextBufferSize});
        if (outcome->LeftAlone) {
            throw FailureOf(*outcome->LeftAlone);
        }
    });
    // The status bar tells how this run ended, as its box did, never what the last one did.
    if (failure) {
        ShowStatus(OneLine(*failure));
    } else if (outcome && outcome->Refusal) {
        ShowStatus(OneLine(CoreText(texts::RefusalText(*outcome->Refusal))));
    } else if (outcome && outcome->End == TRunEnd::Declined) {
        ShowStatus(QString());
    }
    if (FEnding) {
        close();  // the window was closed while the run went on; now it may go
    }
}

void TForm1::Button4Click() {
    RunAction([this] { AutoSetOutputName(*this); });
}

void TForm1::Button5Click() {
    RunAction([this] { AnalyseLineBreaks(*this); });
}

void TForm1::Button6Click() {
    FStopRequested = true;
}

void TForm1::RadioButton1Click() {
    RadioButton1->setChecked(true);
}
void TForm1::RadioButton2Click() {
    RadioButton2->setChecked(true);
}
void TForm1::RadioButton3Click() {
    RadioButton3->setChecked(true);
}

void TForm1::MenuFileExitClick() {
    close();
}

void TForm1::MenuHelpHelpClick() {
    // Looked for first: a viewer given a file that is not there would show a new, empty one.
    const QFileInfo helpFile(FExeDir + HelpFileName);
    if (helpFile.isFile() && helpFile.isReadable()) {
        FDesktop.ShowTextFile(helpFile.filePath(), FExeDir);
    }
}

void TForm1::MenuHelpAboutClick() {
    if (Form2 != nullptr) {
        Form2->ShowAbout(windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins());
    }
}

std::string TForm1::GetInputName() const {
    return TextToBytes(InpFile->text());
}

std::string TForm1::GetOutputName() const {
    return TextToBytes(OutFile->text());
}

void TForm1::SetOutputName(std::string_view name) {
    OutFile->setText(BytesToText(name));
}

TLineBreakStyle TForm1::GetOutputStyle() const {
    if (RadioButton2->isChecked()) {
        return TLineBreakStyle::Unix;
    }
    return RadioButton3->isChecked() ? TLineBreakStyle::Macintosh : TLineBreakStyle::MsDos;
}

void TForm1::SetStatusText(std::string_view text) {
    ShowStatus(CoreText(text));
}

void TForm1::ShowStatus(const QString& text) {
    if (text != FStatusText->text()) {
        FStatusText->setText(text);
        FStatusText->repaint();  // seen at once, not only at the next round of events
    }
}

void TForm1::ShowProgress(int percent) {
    Gauge1->SetProgress(percent);
}

void TForm1::ShowNotice(std::string_view text) {
    if (!FEnding) {  // the program is ending: the box closes by itself
        FDesktop.ShowNotice(this, CoreText(text));
    }
}

TQuestionAnswer TForm1::AskYesNo(std::string_view text) {
    if (FEnding) {
        return TQuestionAnswer::Closed;
    }
    return FDesktop.AskYesNo(this, CoreText(text, GetOutputName()));  // it asks about the output
}

void TForm1::MakeSound(TBeepKind kind) {
    FDesktop.PlaySound(kind);
}

void TForm1::SetRunning(bool running) {
    FRunning = running;
    // Disabled 参照 to 解析 first, then 中止 enabled; back in the same order, 中止 last. The focus
    // goes to 中止 while the buttons that had it are disabled, rather than to 変換元, where the
    // next key would replace the name; it comes back to the button when the run ends, unless
    // the user has put it elsewhere meanwhile.
    const QList<QPushButton*> idleButtons{Button1, Button2, Button3, Button4, Button5};
    if (running) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        FFocusBeforeRun = idleButtons.contains(focused) ? focused : nullptr;
        FHoldingFocus = true;  // a disabled button would hand the focus on to 変換元
        for (QPushButton* button : idleButtons) {
            button->setEnabled(false);
        }
        FHoldingFocus = false;
        Button6->setEnabled(true);
        if (FFocusBeforeRun != nullptr) {
            Button6->setFocus(Qt::OtherFocusReason);
        }
    } else {
        for (QPushButton* button : idleButtons) {
            button->setEnabled(true);
        }
        const QWidget* focused = focusWidget();
        if (FFocusBeforeRun != nullptr && (focused == Button6 || focused == nullptr)) {
            FFocusBeforeRun->setFocus(Qt::OtherFocusReason);
        }
        Button6->setEnabled(false);
    }
    FEventClock.start();
}

bool TForm1::focusNextPrevChild(bool next) {
    // While the buttons go grey, the one that has the focus keeps it, until 中止 takes it.
    return FHoldingFocus || QMainWindow::focusNextPrevChild(next);
}

int TForm1::PendingEventsInterval() const {
    return EventCheckInterval;
}

void TForm1::ProcessPendingEvents() {
    if (FEventClock.elapsed() < EventPeriodMilliseconds) {
        return;
    }
    FEventClock.start();
    QCoreApplication::processEvents();
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        FPlacementSettled = true;  // from now on, the window is where its user wants it
    } else if (event->type() == QEvent::Move && !FPlacementSettled) {
        KeepFrameOnScreen();
    }
    return QMainWindow::event(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FRunning) {
        FEnding = true;  // the run goes on to its end; Button3Click closes the window then
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();  // also when the about box is still shown
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    std::vector<std::string> names;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            names.push_back(LocalFileBytes(url));
        }
    }
    if (!names.empty()) {
        event->acceptProposedAction();
        FormDropFiles(names);
    }
}

template <class TWork>
std::optional<QString> TForm1::RunAction(TWork&& work) {
    QString message;
    try {
        work();
        return std::nullopt;
    } catch (const std::exception& failure) {
        message = CoreText(failure.what());
    } catch (...) {
        message = QStringLiteral("予期しないエラーが発生しました。");
    }
    ReportError(message);
    return message;
}

void TForm1::ReportError(const QString& message) {
    if (!FEnding) {
        FDesktop.ShowError(this, message);
    }
}

void TForm1::UpdateRadioTabStops() {
    for (QRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3}) {
        radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void PrepareApplication(QApplication& application) {
    QApplication::setApplicationName(QStringLiteral("KALVENTO"));
    QApplication::setApplicationVersion(
        QString::fromUtf8(Version.data(), static_cast<qsizetype>(Version.size())));
    QGuiApplication::setDesktopFileName(QStringLiteral("kalvento"));
    // The designed shapes whatever the desktop's theme would choose, in the desktop's colours:
    // Fusion draws light and dark palettes alike, and a dark desktop gets a dark window.
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The program keeps no settings, and parts of Qt would keep theirs in QtProject.conf: user
    // settings go where no file can be made. No desktop's own dialog either: GTK's keeps files
    // and settings of its own.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    InitialiseResources();
    QIcon icon;
    for (const char* size : {"16", "32", "48", "256"}) {
        icon.addFile(QStringLiteral(":/kalvento/kalvento-%1.png").arg(QLatin1String(size)));
    }
    QApplication::setWindowIcon(icon);
    RegisterFontSubstitutes();
    auto* qtTexts = new QTranslator(&application);
    if (qtTexts->load(QStringLiteral("qtbase_ja"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(qtTexts);
    }
}

int StartProgram(int argc, char** argv) {
    PrepareProcess();
    TProgramArguments arguments(argc, argv);
    std::optional<TPlatformStartGuard> platformStart(std::in_place);
    QApplication application(arguments.QtArgc(), arguments.QtArgv());
    platformStart.reset();
    PrepareApplication(application);
    TSystemDesktop desktop;
    TForm1 form1(desktop, arguments.WindowArguments());
    Form1 = &form1;
    TForm2 form2;
    Form2 = &form2;
    form1.show();
    QApplication::exec();
    Form2 = nullptr;
    Form1 = nullptr;
    return 0;
}

}  // namespace kalvento
