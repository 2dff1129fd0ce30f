#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/LineBreakStyle.h"

namespace kalvento::cli {

enum class TAction { Convert, Analyse, Name, Help, Version };

// What the command line asks for. Names are taken as the bytes given.
struct TCommandLine {
    TAction Action = TAction::Convert;
    TLineBreakStyle Style = TLineBreakStyle::MsDos;
    bool AssumeYes = false;
    std::string Input;
    std::optional<std::string> Output;
};

// The parsed command line, or the reason it cannot be parsed.
struct TParsedCommandLine {
    std::optional<TCommandLine> Command;
    std::string Problem;
};

TParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const UsageText;

}  // namespace kalvento::cli
