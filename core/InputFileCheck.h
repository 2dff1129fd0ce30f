#pragma once

#include <optional>
#include <string>

#include "ConversionHost.h"

namespace kalvento {

// The check that the analysis and the auto-set action begin with: the input field names an
// existing file. Refuses with the default beep and a box; the name when it passes.
std::optional<std::string> CheckedInputFile(TConversionHost& host);

}  // namespace kalvento
