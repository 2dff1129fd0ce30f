#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace kalvento::testing {

// Counts the paint events a widget receives, from now on.
class TPaintCounter final : public QObject {
public:
    explicit TPaintCounter(QWidget* watched) { watched->installEventFilter(this); }

    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        Paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

}  // namespace kalvento::testing
