#pragma once

#include <optional>

#include "cli/CommandLine.h"
#include "core/text/FoldWidth.h"
#include "core/text/LineBreakStyle.h"
#include "core/text/TextEnds.h"

namespace kalvento::cli {

// What a conversion is to make of one file: from the command line, or under --rules from the
// rules of the file's tree.
struct TFileTarget {
    TLineBreakStyle Style = TLineBreakStyle::MsDos;
    bool OwnStyle = false;  // the file's most frequent line break
    int Width = FoldWidth;
    TFinalLineBreak FinalLineBreak = TFinalLineBreak::Keep;
    TByteOrderMark Mark = TByteOrderMark::Keep;

    friend bool operator==(const TFileTarget&, const TFileTarget&) = default;
};

// The target the command line gives every file.
inline TFileTarget CommandTarget(const TCommandLine& command) noexcept {
    return {
        .Style = command.Style,
        .OwnStyle = command.OwnStyle,
        .Width = FoldWidthOf(command),
        .FinalLineBreak = command.AddFinalLineBreak ? TFinalLineBreak::Add : TFinalLineBreak::Keep};
}

}  // namespace kalvento::cli
