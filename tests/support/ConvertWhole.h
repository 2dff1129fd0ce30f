#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/kernels/Kernels.h"
#include "core/text/CharacterRules.h"
#include "core/text/FoldWidth.h"
#include "core/text/LineBreakStyle.h"

namespace kalvento::testing {

// The whole input through a fresh converter, one byte at a time: the rule by its definition,
// against which every faster path and every run's output is measured. Throws std::logic_error
// if one byte ever becomes more than the three bytes the rule allows.
std::string ConvertWhole(std::string_view input, TLineBreakStyle style = TLineBreakStyle::MsDos,
                         int width = FoldWidth);

// The whole input folded by characters of the set, by the rule's definition: a character that
// would end past the width begins the next line, unless the line is empty (a character wider
// than the line stands alone on it); a byte of no valid character counts alone. By columns, a
// UTF-8 character takes the columns the Unicode data gives it instead of its bytes, and one of
// no columns stays on its line. A UTF-8 byte-order mark at the start counts in no line.
std::string ConvertWholeCharacters(std::string_view input, TLineBreakStyle style,
                                   TCharacterSet characters, bool columns = false,
                                   int width = FoldWidth);

// How a run-based conversion folds: by bytes or by the characters of a set (by columns), at the
// width (0: no fold).
struct TFolding {
    std::optional<TCharacterSet> Characters = {};
    bool Columns = false;
    int Width = FoldWidth;
};

// The whole input through the run-based path, as a conversion run drives it: in runs of at most
// blockSize bytes (the reader's blocks), each converted with the given budget of bytes with
// output between two rounds of events. Folding bytes, it throws std::logic_error where the path
// stops at another byte than the byte-at-a-time rule would have spent its budget at.
std::string ConvertInRuns(std::string_view input, TLineBreakStyle style, std::size_t blockSize,
                          std::int64_t budget, const TFolding& folding = {},
                          TKernel kernel = ChosenKernel());

}  // namespace kalvento::testing
