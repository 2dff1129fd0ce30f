#include "ui/MessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace kalvento {

namespace {

// CR LF, and a CR or LF alone, each become one line break of the label.
QString WithLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QRect ScreenArea(const QWidget* owner) {
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QLabel* MakeTextLabel(const QString& text, const QRect& screenArea) {
    auto* label = new QLabel(WithLineBreaks(text));
    label->setObjectName(QStringLiteral("Text"));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A line wider than half the screen is wrapped between words.
    const int limit = screenArea.width() / 2;
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    }
    if (widest > limit) {
        label->setWordWrap(true);
        label->setFixedWidth(limit);
    }
    return label;
}

}  // namespace

TMessageBox::TMessageBox(QWidget* owner, const QString& caption, const QString& text,
                         QStyle::StandardPixmap icon)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(caption);
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    grid->setContentsMargins(20, 16, 20, 14);
    if (icon != QStyle::SP_CustomBase) {
        auto* iconLabel = new QLabel;
        iconLabel->setObjectName(QStringLiteral("Icon"));
        const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        iconLabel->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(extent, extent));
        iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        grid->addWidget(iconLabel, 0, 0);
    }
    grid->addWidget(MakeTextLabel(text, ScreenArea(owner)), 0, 1, Qt::AlignVCenter);
    FButtonRow = new QHBoxLayout;
    FButtonRow->addStretch();
    FButtonRow->addStretch();
    grid->addLayout(FButtonRow, 1, 0, 1, 2);
}

QPushButton* TMessageBox::AddButton(const QString& caption) {
    auto* button = new QPushButton(caption, this);
    button->setMinimumWidth(88);
    FButtonRow->insertWidget(FButtonRow->count() - 1, button);
    connect(button, &QPushButton::clicked, this, [this, button] {
        FClickedButton = button;
        accept();
    });
    return button;
}

void TMessageBox::SetDefaultButton(QPushButton* button) {
    button->setDefault(true);
    button->setFocus();
}

void TMessageBox::SetEscapeButton(QPushButton* button) {
    FEscapeButton = button;
}

QPushButton* TMessageBox::Run() {
    FClickedButton = nullptr;
    adjustSize();
    QRect frame(QPoint(), size());
    frame.moveCenter(ScreenArea(parentWidget()).center());
    move(frame.topLeft());
    exec();
    return FClickedButton;
}

void TMessageBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (FEscapeButton != nullptr) {
            FEscapeButton->click();
        }
        return;  // without an escape button, Esc does nothing
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kalvento
