#pragma once

#include <cstdint>

#include "core/text/TextEnds.h"  // TByteOrderMark: a written text's mark

namespace kalvento {

// The encodings kalvento-cli reads a text in when it writes another (--to-encoding): UTF-8,
// Shift-JIS (Windows' CP932), EUC-JP, and UTF-16 in either byte order, which a byte-order mark
// tells. It writes UTF-8 or Shift-JIS, the two TCharacterSet names.
enum class TTextEncoding : std::uint8_t { Utf8, ShiftJis, EucJp, Utf16Le, Utf16Be };

// Why a text cannot be written in the other encoding without loss: a byte that belongs to no
// character of the input's encoding, or a character that the written encoding has no form for.
enum class TTranscodingFault : std::uint8_t { NoCharacter, NoForm };

}  // namespace kalvento
