#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/actions/ActionOutcome.h"
#include "core/actions/ConversionHost.h"

namespace kalvento {

// The check that the analysis and the auto-set action begin with: the name is given and names an
// existing file. The refusal, or none; nothing is told.
std::optional<TRefusal> CheckInputName(std::string_view name);

struct TCheckedInput {
    std::string Name;
    std::optional<TRefusal> Refusal;  // set when the check failed
};

// The same check of the input field, with the window's feedback: a refusal has had its default
// beep and its box.
TCheckedInput CheckInputFile(TConversionHost& host);

}  // namespace kalvento
