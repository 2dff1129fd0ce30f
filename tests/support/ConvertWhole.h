#pragma once

#include <string>
#include <string_view>

#include "core/LineBreakStyle.h"

namespace kalvento::testing {

// The whole input through a fresh converter, one byte at a time: the rule by its definition,
// against which every faster path and every run's output is measured. Throws std::logic_error
// if one byte ever becomes more than the three bytes the rule allows.
std::string ConvertWhole(std::string_view input, TLineBreakStyle style = TLineBreakStyle::MsDos);

}  // namespace kalvento::testing
