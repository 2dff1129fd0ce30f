#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kalvento {

// Where a window frame goes so that it lies wholly inside the screen's available area: where it
// is, when it lies inside already; moved in just enough, when it fits; at the area's top left,
// when it is wider or taller than the area.
QPoint PlaceInside(const QRect& frame, const QRect& area);

// Where a window goes so that its frame, the client with the frame's margins around it, is
// centred in the area.
QPoint CentredFrameOrigin(const QSize& client, const QMargins& frame, const QRect& area);

}  // namespace kalvento
