/*
 * Draws TGauge and makes it readable to assistive technologies. SetProgress clamps and stores the
 * value, repaints at once and, when accessibility is active, raises a value-change event.
 * paintEvent splits the inner rectangle into the filled bar and the rest, then draws the
 * percentage twice, each time clipped to one part and in the colour ReadableOn picks for it. The
 * first TGauge built installs a factory that gives Qt a TGaugeAccessible, which reads the value
 * back through Progress and ProgressText.
 */
#include "ui/Gauge.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kalvento {

namespace {

// WCAG's relative luminance: each sRGB channel is linearised (a straight line below 0.04045, the
// 2.4 power above) and then weighted. White gives 1 and black 0.
double RelativeLuminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// What assistive technologies see of the gauge: a progress bar, its value and its percentage.
class TGaugeAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TGaugeAccessible(TGauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    // Qt asks for the value interface through this cast; answering with this object lets a screen
    // reader query the value and its limits.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return Gauge()->ProgressText();
        }
        return QAccessibleWidget::text(kind);
    }
    QVariant currentValue() const override { return Gauge()->Progress(); }
    void setCurrentValue(const QVariant&) override {}  // it shows progress; nobody sets it
    QVariant maximumValue() const override { return TGauge::MaxValue; }
    QVariant minimumValue() const override { return TGauge::MinValue; }
    QVariant minimumStepSize() const override { return 1; }

private:
    TGauge* Gauge() const { return static_cast<TGauge*>(widget()); }
};

// Qt passes the meta-object's class name, so the match needs the namespace too. Returning null
// leaves the object to other factories.
QAccessibleInterface* GaugeAccessibility(const QString& className, QObject* object) {
    if (className == QLatin1String("kalvento::TGauge") && object != nullptr &&
        object->isWidgetType()) {
        return new TGaugeAccessible(static_cast<TGauge*>(object));
    }
    return nullptr;
}

}  // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    // The 0.05 offsets keep the ratio finite and set its range. Black on white gives (1 + 0.05) /
    // (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableOn(const QColor& background) {
    // Ties go to black. On pure blue (luminance 0.0722), black scores 2.44 and white 8.59, so the
    // text is white.
    return ContrastRatio(background, Qt::black) >= ContrastRatio(background, Qt::white)
               ? QColor(Qt::black)
               : QColor(Qt::white);
}

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
    // The function-local static runs the installer only on the first construction, however many
    // gauges are built.
    static const bool accessible = [] {
        QAccessible::installFactory(GaugeAccessibility);
        return true;
    }();
    (void)accessible;
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted, nothing behind shows
    setAccessibleName(QStringLiteral("進行状況"));
}

QString TGauge::ProgressText() const {
    return QStringLiteral("%1%").arg(FProgress);
}

void TGauge::SetProgress(int value) {
    value = std::clamp(value, MinValue, MaxValue);
    if (value == FProgress) {
        return;
    }
    FProgress = value;
    // repaint draws before returning. A gauge advanced inside a long loop therefore shows each
    // value, even without a return to the event loop.
    repaint();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, FProgress);
        QAccessible::updateAccessibility(&changed);
    }
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor inside = palette().color(QPalette::Base);
    const QRect outer = rect();
    painter.setPen(palette().color(QPalette::Text));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outer.adjusted(0, 0, -1, -1));

    const QRect inner = outer.adjusted(1, 1, -1, -1);
    // Integer division truncates. With an inner width of 198, 50 gives 99 pixels and 1 gives 1
    // (198 / 100).
    const int barWidth = inner.width() * (FProgress - MinValue) / (MaxValue - MinValue);
    const QRect bar(inner.topLeft(), QSize(barWidth, inner.height()));
    const QRect rest(inner.left() + barWidth, inner.top(), inner.width() - barWidth,
                     inner.height());
    painter.fillRect(rest, inside);
    painter.fillRect(bar, FForeColor);

    // Over each part the text in the colour that reads best on it.
    const QString text = ProgressText();
    painter.setFont(font());
    // The same centred text is drawn once per part, each clipped to that part. A glyph that
    // straddles the bar's edge changes colour exactly where the bar ends.
    painter.setClipRect(rest);
    painter.setPen(ReadableOn(inside));
    painter.drawText(inner, Qt::AlignCenter, text);
    painter.setClipRect(bar);
    painter.setPen(ReadableOn(FForeColor));
    painter.drawText(inner, Qt::AlignCenter, text);
}

}  // namespace kalvento
