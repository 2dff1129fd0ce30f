#pragma once

#include <QRadioButton>

namespace kalvento {

// A radio button that answers a click anywhere in its box, not only on its circle and caption:
// the box is as wide as the layout gives it, and the whole of it is the control. Its dot is
// drawn in the caption's colour, so that it stands out as the caption does in any palette;
// Fusion draws it faded, dim grey on a dark palette's near-black.
class TRadioButton : public QRadioButton {
    Q_OBJECT

public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kalvento
