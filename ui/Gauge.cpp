#include "ui/Gauge.h"

#include <QPainter>
#include <algorithm>

namespace kalvento {

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted, nothing behind shows
}

void TGauge::SetProgress(int value) {
    value = std::clamp(value, MinValue, MaxValue);
    if (value == FProgress) {
        return;
    }
    FProgress = value;
    repaint();
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect outer = rect();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outer.adjusted(0, 0, -1, -1));

    const QRect inner = outer.adjusted(1, 1, -1, -1);
    const int barWidth = inner.width() * (FProgress - MinValue) / (MaxValue - MinValue);
    const QRect bar(inner.topLeft(), QSize(barWidth, inner.height()));
    const QRect rest(inner.left() + barWidth, inner.top(), inner.width() - barWidth,
                     inner.height());
    painter.fillRect(rest, Qt::white);
    painter.fillRect(bar, FForeColor);

    // The text in the window's text colour over the white part, in white over the bar.
    const QString text = QStringLiteral("%1%").arg(FProgress);
    painter.setFont(font());
    painter.setClipRect(rest);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(inner, Qt::AlignCenter, text);
    painter.setClipRect(bar);
    painter.setPen(Qt::white);
    painter.drawText(inner, Qt::AlignCenter, text);
}

}  // namespace kalvento
