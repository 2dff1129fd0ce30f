#pragma once

#include <QColor>
#include <QWidget>

namespace kalvento {

// A horizontal progress gauge: a thin frame around a white inside, a bar in the fore colour over
// the value's share of the inner width, and the value as "n%" centred, readable over both.
class TGauge : public QWidget {
    Q_OBJECT

public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return FProgress; }
    // Held within 0 to 100; a new value is drawn at once, the same value costs nothing.
    void SetProgress(int value);

    static constexpr int MinValue = 0;
    static constexpr int MaxValue = 100;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FProgress = MinValue;
    const QColor FForeColor = Qt::blue;
};

}  // namespace kalvento
