#include "ui/SystemSounds.h"

#include <canberra.h>

#include <QApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <clocale>

#include "ui/SoundTheme.h"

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
    // The file found here and handed over by its name: given the event's name, libcanberra
    // would keep what it found in a cache file of its own in ~/.cache.
    const TEventSound sound =
        FindEventSound(TXdgDirs::FromEnvironment(QProcessEnvironment::systemEnvironment()),
                       QLatin1String(EventId(kind)), QStringLiteral("freedesktop"),
                       QString::fromLocal8Bit(std::setlocale(LC_MESSAGES, nullptr)));
    if (sound.Disabled) {
        return;
    }
    // Plays in the background; an error (no server, no device, no such sound) comes at once.
    if (FUnavailable || sound.Path.isEmpty() ||
        ca_context_play(FContext, 0, CA_PROP_MEDIA_FILENAME,
                        QFile::encodeName(sound.Path).constData(), nullptr) != CA_SUCCESS) {
        QApplication::beep();
    }
}

}  // namespace kalvento
