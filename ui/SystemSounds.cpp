#include "ui/SystemSounds.h"

#include <canberra.h>

#include <QApplication>

namespace kalvento {

TSystemSounds::~TSystemSounds() {
    if (FContext != nullptr) {
        ca_context_destroy(FContext);
    }
}

const char* TSystemSounds::EventId(TBeepKind kind) {
    switch (kind) {
        case TBeepKind::Warning:
            return "dialog-warning";
        case TBeepKind::Question:
            return "window-question";  // the theme has no "dialog-question"
        case TBeepKind::Information:
            return "dialog-information";
        case TBeepKind::Default:
            return "bell";
    }
    return "bell";
}

void TSystemSounds::Play(TBeepKind kind) {
    if (FContext == nullptr && !FUnavailable) {
        FUnavailable =
            ca_context_create(&FContext) != CA_SUCCESS ||
            ca_context_change_props(
                FContext, CA_PROP_APPLICATION_NAME, "KALVENTO", CA_PROP_APPLICATION_ID, "kalvento",
                // the sound server's cache would be a file in ~/.cache
                CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr) != CA_SUCCESS ||
            ca_context_open(FContext) != CA_SUCCESS;
    }
    // Plays in the background; an error (no server, no device, no such sound) comes at once.
    if (FUnavailable ||
        ca_context_play(FContext, 0, CA_PROP_EVENT_ID, EventId(kind), nullptr) != CA_SUCCESS) {
        QApplication::beep();
    }
}

}  // namespace kalvento
