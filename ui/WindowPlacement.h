#pragma once

#include <QPoint>
#include <QRect>

namespace kalvento {

// Where a window frame goes so that it lies wholly inside the screen's available area: where it
// is, when it lies inside already; moved in just enough, when it fits; at the area's top left,
// when it is wider or taller than the area.
QPoint PlaceInside(const QRect& frame, const QRect& area);

}  // namespace kalvento
