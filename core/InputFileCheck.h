#pragma once

#include <optional>
#include <string>

#include "core/ActionOutcome.h"
#include "core/ConversionHost.h"

namespace kalvento {

struct TCheckedInput {
    std::string Name;
    std::optional<TRefusal> Refusal;  // set when the check failed
};

// The check that the analysis and the auto-set action begin with: the input field names an
// existing file. A refusal has had its default beep and its box.
TCheckedInput CheckInputFile(TConversionHost& host);

}  // namespace kalvento
