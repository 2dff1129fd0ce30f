#pragma once

#include <QString>

#include "ui/XdgDirs.h"

namespace kalvento {

// The sound file of an event, found as the freedesktop sound theme specification finds it.
struct TEventSound {
    QString Path;           // empty where the theme has none
    bool Disabled = false;  // the theme says the event makes no sound
};

// In the theme and the themes it inherits, then in freedesktop's, then among the sounds of no
// theme: for the output profile, in the locale's folder before the unlocalised one, by the whole
// name before its shorter forms ("dialog-warning", then "dialog").
TEventSound FindEventSound(const TXdgDirs& dirs, const QString& eventId,
                           const QString& theme = QStringLiteral("freedesktop"),
                           const QString& locale = {},
                           const QString& profile = QStringLiteral("stereo"));

}  // namespace kalvento
