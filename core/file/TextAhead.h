#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kalvento {

// A plain file's text from where it stands to its first Ctrl+Z (EndMark), handed to `look` a
// block at a time, without moving the file on: a whole-file look before the file is read.
// Raises EInOutError about the input. Without toEndMark, to the file's end (a UTF-16 text).
void LookAheadAtText(int file, const std::function<void(const std::uint8_t*, std::size_t)>& look,
                     bool toEndMark = true);

// The same, for as long as `look` returns true.
void LookAheadAtTextWhile(int file,
                          const std::function<bool(const std::uint8_t*, std::size_t)>& look,
                          bool toEndMark = true);

// The same from a place in the file (an offset) rather than from where it stands.
void LookAtTextFrom(std::int64_t offset, int file,
                    const std::function<void(const std::uint8_t*, std::size_t)>& look);

}  // namespace kalvento
