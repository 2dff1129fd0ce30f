#pragma once

#include <cstdint>

#include "core/text/CharacterRules.h"  // Utf8Mark

namespace kalvento {

// What a conversion does with the line break after the text's last line: nothing, as the window
// does; add the chosen one where the last line lacks it (--add-eol, insert_final_newline = true);
// or take away the line breaks that end the text, so that it ends with its last character
// (insert_final_newline = false).
enum class TFinalLineBreak : std::uint8_t { Keep, Add, Remove };

// What a conversion does with a UTF-8 byte-order mark at the text's start: nothing, as the window
// does (a text written in another encoding keeps the mark its input had); write one before a
// UTF-8 text that has none (charset = utf-8-bom, --bom=add); or drop the one the text has
// (charset = utf-8, --bom=remove). Shift-JIS never gets one.
enum class TByteOrderMark : std::uint8_t { Keep, Add, Remove };

}  // namespace kalvento
