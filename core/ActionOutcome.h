#pragma once

#include <optional>
#include <string>

#include "core/LineBreakStyle.h"

namespace kalvento {

// The check at which an action stopped before it changed anything; the user has been told.
enum class TRefusal { InputNameMissing, OutputNameMissing, SameNames, InputFileMissing };

// How a conversion run ended, when no file failure ended it.
enum class TRunEnd {
    Refused,    // a check failed
    Declined,   // the output exists and the answer was not yes
    Completed,  // the whole input is in the output
    Stopped,    // the output holds what was converted before the stop
};

struct TRunOutcome {
    TRunEnd End = TRunEnd::Completed;
    std::optional<TRefusal> Refusal;  // the check, when the run was refused

    static TRunOutcome Refused(TRefusal refusal) { return {TRunEnd::Refused, refusal}; }
    friend bool operator==(const TRunOutcome&, const TRunOutcome&) = default;
};

struct TAnalysisOutcome {
    std::optional<TRefusal> Refusal;
    std::optional<TLineBreakStyle> Verdict;  // none when the sample holds no line break

    friend bool operator==(const TAnalysisOutcome&, const TAnalysisOutcome&) = default;
};

struct TNamingOutcome {
    std::optional<TRefusal> Refusal;
    std::string OutputName;  // the derived name, when not refused

    friend bool operator==(const TNamingOutcome&, const TNamingOutcome&) = default;
};

}  // namespace kalvento
