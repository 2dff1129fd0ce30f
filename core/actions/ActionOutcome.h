#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/convert/TranscodingReport.h"
#include "core/file/FileErrors.h"
#include "core/replace/LeftAlone.h"
#include "core/text/CharacterRules.h"
#include "core/text/LineBreakStyle.h"

namespace kalvento {

// The check at which an action stopped before it changed anything; the user has been told.
enum class TRefusal { InputNameMissing, OutputNameMissing, SameNames, InputFileMissing };

// How a conversion run ended, when no file failure ended it.
enum class TRunEnd {
    Refused,    // a check failed
    Declined,   // the output exists and the answer was not yes
    Completed,  // the whole input is in the output
    Stopped,    // the output holds what was converted before the stop
    LeftAlone,  // the file that would have been replaced or created is as it was
    Converted,  // the whole input is in a new file that waits in a commit group for its name
    Unchanged,  // the input replaced is already what the conversion would make: left as it is
};

struct TRunOutcome {
    TRunEnd End = TRunEnd::Completed;
    std::optional<TRefusal> Refusal = {};      // the check, when the run was refused
    std::optional<TLeftAlone> LeftAlone = {};  // why, when the file was left alone
    long Links = 0;                            // the file's names, when they were the reason
    // The file the reason concerns, where the run knows: the input, or the output it would write.
    TFileRole Concerns = TFileRole::Unknown;
    // The system's error number when -p could not give the output every attribute of the
    // input; the output is complete all the same.
    int PreserveError = 0;
    // Folding by characters: the set the input was folded by, and how many of its bytes are no
    // character of it (each counted alone).
    std::optional<TCharacterSet> Characters = {};
    std::int64_t InvalidBytes = 0;
    // Written in another encoding: how that went (the faults and where the first stood).
    std::optional<TTranscodingReport> Transcoding = {};

    static TRunOutcome Refused(TRefusal refusal) { return {TRunEnd::Refused, refusal}; }
    static TRunOutcome Left(TLeftAlone reason, long links = 0,
                            TFileRole concerns = TFileRole::Unknown) {
        return {TRunEnd::LeftAlone, std::nullopt, reason, links, concerns};
    }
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
