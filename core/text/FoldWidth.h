#pragma once

namespace kalvento {

// No output line holds more than this many bytes before its line break (or, folding by columns,
// more than this many terminal columns).
inline constexpr int FoldWidth = 80;

}  // namespace kalvento
