#pragma once

namespace kalvento {

// How the user left a yes/no question box; Closed means neither button was pressed.
enum class TQuestionAnswer { Yes, No, Closed };

}  // namespace kalvento
