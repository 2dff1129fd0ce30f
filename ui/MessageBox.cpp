#include "ui/MessageBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QWindow>

#include "ui/WindowPlacement.h"

namespace kalvento {

namespace {

// CR LF, and a CR or LF alone, each become one line break of the label.
QString WithLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// What assistive technologies see of a box: an alert, named by its title, its text as the
// description.
QAccessibleInterface* MessageBoxAccessibility(const QString& className, QObject* object) {
    if (className == QLatin1String("kalvento::TMessageBox") && object != nullptr &&
        object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    }
    return nullptr;
}

QRect ScreenArea(const QWidget* owner) {
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QLabel* MakeTextLabel(const QString& text, const QRect& screenArea) {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("Text"));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // No line grows wider than half the screen, not even a long name without a space.
    label->setText(WrapToWidth(WithLineBreaks(text), label->fontMetrics(), screenArea.width() / 2));
    return label;
}

// The access key of a caption: the character after its single '&'.
QChar AccessKey(const QString& caption) {
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    return amp >= 0 && amp + 1 < caption.size() ? caption[amp + 1].toUpper() : QChar();
}

}  // namespace

QString WrapToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList wrapped;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line);
        qsizetype start = 0;
        qsizetype lastBreak = -1;  // just after the last space or folder separator
        qsizetype previous = 0;
        for (qsizetype end = characters.toNextBoundary(); end > 0;
             previous = end, end = characters.toNextBoundary()) {
            if (metrics.horizontalAdvance(line.mid(start, end - start)) > width &&
                previous > start) {
                // A word that fits on a line of its own moves down whole; a longer one would be
                // broken anyway, so it fills this line first.
                const bool wordFits =
                    lastBreak > start &&
                    metrics.horizontalAdvance(line.mid(lastBreak, end - lastBreak)) <= width;
                const qsizetype cut = wordFits ? lastBreak : previous;
                wrapped << line.mid(start, cut - start);
                start = cut;
                lastBreak = -1;
            }
            const QChar last = line[end - 1];
            if (last == QLatin1Char(' ') || last == QLatin1Char('/')) {
                lastBreak = end;
            }
        }
        wrapped << line.mid(start);
    }
    return wrapped.join(QLatin1Char('\n'));
}

TMessageBox::TMessageBox(QWidget* owner, const QString& caption, const QString& text,
                         QStyle::StandardPixmap icon)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    static const bool accessible = [] {
        QAccessible::installFactory(MessageBoxAccessibility);
        return true;
    }();
    (void)accessible;
    setWindowTitle(caption);
    setAccessibleName(caption);
    setAccessibleDescription(WithLineBreaks(text).trimmed());  // without the framing spaces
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
    // Centred by its frame, which the window manager has not drawn yet: the owner's frame,
    // drawn by the same window manager, tells its size.
    QMargins frame;
    if (parentWidget() != nullptr && parentWidget()->window()->windowHandle() != nullptr) {
        frame = parentWidget()->window()->windowHandle()->frameMargins();
    }
    move(CentredFrameOrigin(size(), frame, ScreenArea(parentWidget())));
    exec();
    return FClickedButton;
}

void TMessageBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QAccessibleEvent shown(this, QAccessible::Alert);  // read out at once, as alerts are
    QAccessible::updateAccessibility(&shown);
}

void TMessageBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (FEscapeButton != nullptr) {
            FEscapeButton->click();
        }
        return;  // without an escape button, Esc does nothing
    }
    // With no field to type in, a button's access key answers alone, as with Alt.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ShiftModifier) {
        const QString typed = event->text().toUpper();
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (typed.size() == 1 && AccessKey(button->text()) == typed[0] && button->isEnabled()) {
                button->click();
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kalvento
