#pragma once

#include <string>
#include <string_view>

namespace kalvento::cli {

// A file name as it may be shown on the given descriptor. On a terminal, the bytes that would
// drive it (CR, ESC, every control and every byte that is no printable character of the
// locale) and the backslash are written as escapes, as `ls -b` writes them, so that the user
// reads the name itself; elsewhere the name goes out byte for byte.
std::string ShownName(std::string_view name, int descriptor);

// The escaped form, wherever it goes.
std::string EscapedName(std::string_view name);

}  // namespace kalvento::cli
