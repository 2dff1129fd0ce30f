#pragma once

#include <QColor>
#include <QWidget>

namespace kalvento {

// A horizontal progress gauge: a thin frame around the palette's base colour, a bar in the fore
// colour (blue) over the value's share of the inner width, and the value as "n%" centred. The
// text takes, over each part, whichever of black and white stands out more from that part's
// colour, so it reads over both under any palette, light or dark. Assistive technologies read
// it as a progress bar with its value.
class TGauge : public QWidget {
    Q_OBJECT

public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return FProgress; }
    // Held within 0 to 100; a new value is drawn at once, the same value costs nothing.
    void SetProgress(int value);
    QString ProgressText() const;

    static constexpr int MinValue = 0;
    static constexpr int MaxValue = 100;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FProgress = MinValue;
    const QColor FForeColor = Qt::blue;
};

// Of black and white, the one that stands out more from the colour (by WCAG's contrast ratio).
QColor ReadableOn(const QColor& background);

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& first, const QColor& second);

}  // namespace kalvento
