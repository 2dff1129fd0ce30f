#pragma once

namespace kalvento {

// No output line holds more than this many bytes before its line break (or, folding by columns,
// more than this many terminal columns): the window's width, and kalvento-cli's unless told.
inline constexpr int FoldWidth = 80;

// A converter folds at any width from 1 to this; 0 folds nothing.
inline constexpr int NoFold = 0;
inline constexpr int LargestFoldWidth = 1'000'000;

}  // namespace kalvento
