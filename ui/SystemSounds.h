#pragma once

#include "core/actions/BeepKind.h"

struct ca_context;

namespace kalvento {

// The four system sounds, as freedesktop event sounds through libcanberra, each file found in the
// sound theme here and played by its name, so that nothing is written; where none can be played
// (no sound server, no theme) it falls back to the window system's beep. Never blocks, never
// reports anything.
class TSystemSounds {
public:
    TSystemSounds() = default;
    ~TSystemSounds();
    TSystemSounds(const TSystemSounds&) = delete;
    TSystemSounds& operator=(const TSystemSounds&) = delete;

    void Play(TBeepKind kind);

    // The event sound that stands for a kind.
    static const char* EventId(TBeepKind kind);

private:
    ca_context* FContext = nullptr;
    bool FUnavailable = false;
};

}  // namespace kalvento
