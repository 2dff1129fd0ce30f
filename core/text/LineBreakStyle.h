#pragma once

#include <string_view>

namespace kalvento {

// The three line-break conventions an output can be written in.
enum class TLineBreakStyle { MsDos, Unix, Macintosh };

inline constexpr char CR = '\x0D';
inline constexpr char LF = '\x0A';

// The bytes that end a line in the given convention.
constexpr std::string_view LineBreakSequence(TLineBreakStyle style) {
    switch (style) {
        case TLineBreakStyle::MsDos:
            return "\r\n";
        case TLineBreakStyle::Unix:
            return "\n";
        case TLineBreakStyle::Macintosh:
            return "\r";
    }
    return "\r\n";
}

}  // namespace kalvento
