#pragma once

#include <QFont>
#include <QString>

namespace kalvento {

// The window's typefaces, by the names the program was drawn with.
inline const QString ProportionalGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString FixedGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString HeavySans = QStringLiteral("Arial Black");

// Maps the names above to installed faces (IPA gothics, a heavy sans), so that Japanese never
// shows as boxes. Called once before the first window is made.
void RegisterFontSubstitutes();

// A font of the family at a character height in pixels.
QFont PixelFont(const QString& family, int pixelHeight, bool bold = false, bool italic = false);

}  // namespace kalvento
