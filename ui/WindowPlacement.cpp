/*
 * Computes where a window frame goes inside a screen area, either clamping a given frame into it
 * or centring a frame built from a client size and margins.
 */
#include "ui/WindowPlacement.h"

#include <algorithm>

namespace kalvento {

QPoint PlaceInside(const QRect& frame, const QRect& area) {
    if (frame.width() > area.width() || frame.height() > area.height()) {
        return area.topLeft();
    }
    // QRect's right() is left plus width minus one, hence the +1: in an area 1920 wide from 0, a
    // 400-wide frame's left is clamped to at most 1520.
    return {std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()),
            std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height())};
}

QPoint CentredFrameOrigin(const QSize& client, const QMargins& frame, const QRect& area) {
    QRect framed(QPoint(), client.grownBy(frame));
    framed.moveCenter(area.center());
    return framed.topLeft();
}

}  // namespace kalvento
