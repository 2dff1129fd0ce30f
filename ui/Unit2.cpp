#include "ui/Unit2.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "core/Version.h"
#include "ui/Fonts.h"
#include "ui/WindowPlacement.h"

namespace kalvento {

TForm2* Form2 = nullptr;

namespace {

constexpr QSize ClientSize(343, 186);

}  // namespace

TForm2::TForm2(QWidget* parent)
    // A title and the close button, and no minimise or maximise button. A title alone would
    // leave the window manager's buttons up to it: Qt then sends it no decorations at all.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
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

void TForm2::ShowAbout(const QMargins& frame) {
    if (!FPlaced) {
        const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
        if (shownOn != nullptr) {
            move(CentredFrameOrigin(size(), frame, shownOn->availableGeometry()));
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
    }
    return QWidget::event(event);
}

}  // namespace kalvento
