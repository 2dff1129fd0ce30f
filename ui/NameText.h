#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kalvento {

// File names on Linux are bytes and need not be UTF-8, yet the window shows text. A byte that
// is not part of valid UTF-8 travels as the lone surrogate U+DC00 + byte, so every name comes
// back from the window byte for byte.
QString BytesToText(std::string_view bytes);
std::string TextToBytes(const QString& text);

}  // namespace kalvento
