#pragma once

#include <string>

namespace kalvento {

// What the window says when Qt finds no display to open it on: one line, in Japanese where the
// locale asks for it, naming the display that failed. display and wayland are the values of
// DISPLAY and WAYLAND_DISPLAY, null when unset.
std::string NoDisplayLine(const char* display, const char* wayland, const char* locale);

// Held while QApplication is constructed. Qt aborts when no platform can start, after a few
// lines about plugins; this says instead, in one line, that there is no display, and exits with
// status 1 without a core dump. Messages of a start that succeeds are passed on at the end.
class TPlatformStartGuard {
public:
    TPlatformStartGuard();
    ~TPlatformStartGuard();
    TPlatformStartGuard(const TPlatformStartGuard&) = delete;
    TPlatformStartGuard& operator=(const TPlatformStartGuard&) = delete;
};

}  // namespace kalvento
