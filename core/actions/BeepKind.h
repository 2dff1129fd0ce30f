#pragma once

namespace kalvento {

// The system sounds the core asks for; the values are those of the classic message-beep call.
enum class TBeepKind { Default = 0x00, Question = 0x20, Warning = 0x30, Information = 0x40 };

}  // namespace kalvento
