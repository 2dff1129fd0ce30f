// Folding by whole characters, checked against what must hold of every output, with the tests'
// own decoder: no line over the fold width in bytes (by columns, in columns) but one that holds a
// single character wider than that; no CR or LF but in the chosen line break; the ordinary bytes
// unchanged and in order; every valid character of the input whole on one line; a fold only where
// the next character would not fit, never at a line's start; a UTF-8 byte-order mark at the start
// in no line; and the run-based path, in blocks and with budgets of every size, giving the bytes
// of the rule. The first byte picks the convention, the way (UTF-8, Shift-JIS, UTF-8 by columns)
// and the width, the second the block size, the third the budget; the rest is the input up to
// its first Ctrl+Z.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert/LineBreakConverter.h"
#include "core/text/CharacterColumns.h"
#include "fuzz/ConversionFuzzInput.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/CharacterOracle.h"
#include "tests/support/ConvertWhole.h"

using namespace kalvento;
using kalvento::fuzz::IsBreakByte;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t Blocks[] = {1, 2, 3, 127, 128, 129, 65536};
    const auto fuzzInput = fuzz::ReadConversionFuzzInput(data, size, Blocks);
    if (!fuzzInput) {
        return 0;
    }
    const TLineBreakStyle style = fuzzInput->Style;
    const bool shiftJis = fuzzInput->MoreChoice % 3 == 1;
    const bool columns = fuzzInput->MoreChoice % 3 == 2;
    const TCharacterSet characters = shiftJis ? TCharacterSet::ShiftJis : TCharacterSet::Utf8;
    const std::size_t block = fuzzInput->Block;
    const std::int64_t budget = fuzzInput->Budget;
    const std::string_view input = fuzzInput->Text;
    const std::string_view lineBreak = LineBreakSequence(style);
    const int foldWidth = fuzzInput->Width;
    const auto lineWidth = static_cast<std::size_t>(foldWidth);

    const std::string output =
        testing::ConvertWholeCharacters(input, style, characters, columns, foldWidth);
    for (const TKernel kernel : SupportedKernels()) {
        KALVENTO_FUZZ_CHECK(testing::ConvertInRuns(
                                input, style, block, budget,
                                {.Characters = characters, .Columns = columns, .Width = foldWidth},
                                kernel) == output);
    }

    // The ordinary bytes of the input; by each, the width of the valid character it begins (its
    // bytes, or by columns its columns; 0 inside a character), whether it begins one, and whether
    // the input has a line break just before it.
    std::string ordinary;
    std::vector<std::size_t> width;
    std::vector<bool> begins;
    std::vector<bool> breakBefore;
    bool pendingBreak = false;
    const bool mark = !shiftJis && input.starts_with("\xEF\xBB\xBF");
    for (std::size_t at = 0; at < input.size();) {
        if (IsBreakByte(input[at])) {
            pendingBreak = true;
            ++at;
            continue;
        }
        const std::size_t length = testing::OracleCharacterLength(input, at, shiftJis);
        std::size_t columnsTaken = length;
        if (mark && at == 0) {
            columnsTaken = 0;  // the byte-order mark that begins the input
        } else if (columns && length > 1) {
            columnsTaken = static_cast<std::size_t>(Utf8CharacterColumns(
                reinterpret_cast<const std::uint8_t*>(input.data()) + at, length));
        }
        for (std::size_t i = 0; i < length; ++i) {
            width.push_back(i == 0 ? columnsTaken : 0);
            begins.push_back(i == 0);
            breakBefore.push_back(i == 0 && pendingBreak);
        }
        pendingBreak = false;
        ordinary.append(input.substr(at, length));
        at += length;
    }

    // Lines of at most the width, parted by the chosen break and by no other CR or LF. A break
    // the input did not have is a fold: at the beginning of a character that takes room, on a
    // line that holds something, and only where that character would have ended past the width.
    std::size_t column = 0;
    std::size_t charactersOnLine = 0;  // of those that take room
    std::size_t next = 0;              // the next ordinary byte
    bool breakSeen = false;
    for (std::size_t i = 0; i < output.size();) {
        if (output.compare(i, lineBreak.size(), lineBreak) == 0) {
            if (next < ordinary.size() && !breakBefore[next] && !breakSeen) {
                KALVENTO_FUZZ_CHECK(foldWidth != 0 && next > 0 && begins[next]);
                KALVENTO_FUZZ_CHECK(column > 0 && width[next] > 0 &&
                                    column + width[next] > lineWidth);
            }
            breakSeen = true;
            column = 0;
            charactersOnLine = 0;
            i += lineBreak.size();
            continue;
        }
        KALVENTO_FUZZ_CHECK(!IsBreakByte(output[i]));
        KALVENTO_FUZZ_CHECK(next < ordinary.size() && output[i] == ordinary[next]);
        column += width[next];
        charactersOnLine += width[next] > 0 ? 1 : 0;
        KALVENTO_FUZZ_CHECK(foldWidth == 0 || column <= lineWidth || charactersOnLine == 1);
        breakSeen = false;
        ++next;
        ++i;
    }
    KALVENTO_FUZZ_CHECK(next == ordinary.size());
    return 0;
}
