#pragma once

#include <QMargins>
#include <optional>

class QWindow;

namespace kalvento {

// What a window asks of an X window manager beyond what Qt's window flags can say. Both do
// nothing where the window is not on an X display (Wayland, offscreen).

// A border and a title bar that carries the title alone: no window menu and no button, and
// moving as the window's one function (_MOTIF_WM_HINTS: decorations border and title,
// functions move). Qt, asked for a title alone, leaves every function to the window manager.
// Call it before the window is first shown, and again whenever it is shown.
void AskForTitleBarOnly(QWindow& window);

// The frame the window manager will draw around the window, asked before the window is shown
// (_NET_REQUEST_FRAME_EXTENTS), in Qt's pixels; nullopt where the window manager does not
// answer.
std::optional<QMargins> FrameBeforeShowing(QWindow& window);

}  // namespace kalvento
