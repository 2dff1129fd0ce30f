#include "ui/RadioButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace kalvento {

void TRadioButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const bool checked = option.state.testFlag(QStyle::State_On);
    // The style draws the circle, the caption and the focus; the dot is drawn here.
    option.state = (option.state & ~QStyle::State_On) | QStyle::State_Off;
    painter.drawControl(QStyle::CE_RadioButton, option);
    if (!checked) {
        return;
    }
    const QRectF circle =
        style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this).toRectF();
    // Where and as large as Fusion puts its own.
    const int side = static_cast<int>(std::min(circle.width(), circle.height()));
    const qreal radius = ((side + (side + 1) % 2) / 2.0 - 1) / 2.32;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(option.palette.color(foregroundRole()));
    painter.drawEllipse(circle.center(), radius, radius);
}

}  // namespace kalvento
