#include "ui/Unit2.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "core/Version.h"
#include "ui/Fonts.h"
#include "ui/WindowManagerHints.h"
#include "ui/WindowPlacement.h"

namespace kalvento {

TForm2* Form2 = nullptr;

namespace {

constexpr QSize ClientSize(343, 186);

}  // namespace

TForm2::TForm2(QWidget* parent)
    // A title bar with the title alone: no window menu, no button. What Qt's flags cannot say
    // to an X window manager, the hints say when the box is shown.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("KALVENTOについて"));
    setAttribute(Qt::WA_QuitOnClose, false);
    const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    FScale = shownOn != nullptr ? shownOn->logicalDotsPerInchY() / 96.0 : 1.0;
    setFixedSize(Scaled(ClientSize.width()), Scaled(ClientSize.height()));
    setFont(PixelFont(ProportionalGothic, Scaled(12)));
    // The button face of whatever palette the desktop gives, now and after it changes.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    CreateLabels();
    CreateButton();
}

void TForm2::CreateLabels() {
    const auto makeLabel = [this](const char* name, const QString& text, const QFont& font,
                                  QPoint place) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setFont(font);
        label->move(Scaled(place.x()), Scaled(place.y()));
        label->adjustSize();
        return label;
    };
    Label1 = makeLabel("Label1", QStringLiteral("８０文字分割 ＆ 改行コード変換"),
                       PixelFont(FixedGothic, Scaled(19), true, true), {16, 16});
    Label2 = makeLabel("Label2", QStringLiteral("KALVENTO"), PixelFont(HeavySans, Scaled(27), true),
                       {24, 40});
    Label3 =
        makeLabel("Label3",
                  QStringLiteral("Version ") +
                      QString::fromUtf8(Version.data(), static_cast<qsizetype>(Version.size())),
                  PixelFont(FixedGothic, Scaled(15)), {216, 56});
    Label4 = makeLabel("Label4", QStringLiteral("© 2026 KALVENTO 開発チーム"),
                       PixelFont(ProportionalGothic, Scaled(16)), {80, 96});
}

void TForm2::CreateButton() {
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(Scaled(128), Scaled(136), Scaled(105), Scaled(25));
    Button1->setAutoDefault(true);  // Enter presses it while it has the focus
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

int TForm2::Scaled(int pixels) const {
    return static_cast<int>(std::lround(pixels * FScale));
}

void TForm2::Button1Click() {
    close();
}

void TForm2::ShowAbout(const QMargins& otherFrame) {
    if (!FPlaced) {
        // Centred by its own frame, which the window manager tells before the box is shown; the
        // other window's frame, drawn by the same window manager, where it does not tell.
        winId();
        AskForTitleBarOnly(*windowHandle());
        const QMargins frame = FrameBeforeShowing(*windowHandle()).value_or(otherFrame);
        const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
        if (shownOn != nullptr) {
            // The client's place, with the frame around it: Qt's own idea of the frame, before
            // the window manager has drawn one, is no frame at all.
            setGeometry(QRect(CentredFrameOrigin(size(), frame, shownOn->availableGeometry()) +
                                  QPoint(frame.left(), frame.top()),
                              size()));
        }
        FPlaced = true;
    }
    // Minimised, it comes back as it was: show() alone would leave it in the task bar.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

bool TForm2::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        Button1->setFocus();  // the only control: Enter presses OK
    } else if (event->type() == QEvent::Show && windowHandle() != nullptr) {
        AskForTitleBarOnly(*windowHandle());  // before the window is mapped, every time
    }
    return QWidget::event(event);
}

}  // namespace kalvento
