// Feeds a whole input through the converter and checks what must hold of every output, and that
// the run-based path a conversion takes gives the same bytes as the byte-at-a-time rule, in
// blocks and with budgets of every size. The first byte picks the convention and the fold width,
// the second the block size, the third the budget; the rest is the input up to its first Ctrl+Z.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/convert/LineBreakConverter.h"
#include "fuzz/ConversionFuzzInput.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/ConvertWhole.h"

using namespace kalvento;
using kalvento::fuzz::IsBreakByte;

namespace {

std::string WithoutBreakBytes(std::string_view text) {
    std::string kept;
    for (const char byte : text) {
        if (!IsBreakByte(byte)) {
            kept += byte;
        }
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t Blocks[] = {1, 127, 128, 129, 65536};
    const auto fuzzInput = fuzz::ReadConversionFuzzInput(data, size, Blocks);
    if (!fuzzInput) {
        return 0;
    }
    const TLineBreakStyle style = fuzzInput->Style;
    const std::size_t block = fuzzInput->Block;
    const std::int64_t budget = fuzzInput->Budget;
    const std::string_view input = fuzzInput->Text;
    const std::string_view lineBreak = LineBreakSequence(style);
    const int width = fuzzInput->Width;
    // The folds a line of this many ordinary bytes needs.
    const auto foldsOf = [&](std::size_t line) {
        return width == 0 || line == 0 ? 0 : (line - 1) / static_cast<std::size_t>(width);
    };

    // Throws past three bytes.
    const std::string output = testing::ConvertWhole(input, style, width);
    // Throws where the run-based path spends its budget at another byte.
    for (const TKernel kernel : SupportedKernels()) {
        KALVENTO_FUZZ_CHECK(testing::ConvertInRuns(input, style, block, budget, {.Width = width},
                                                   kernel) == output);
    }

    // The input's line breaks (CR LF, lone CR, lone LF) and the folds its long lines need.
    std::size_t inputBreaks = 0;
    std::size_t folds = 0;
    std::size_t line = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (IsBreakByte(input[i])) {
            inputBreaks += input[i] == LF && i > 0 && input[i - 1] == CR ? 0 : 1;
            folds += foldsOf(line);
            line = 0;
        } else {
            ++line;
        }
    }
    folds += foldsOf(line);

    // The output is lines of at most `width` ordinary bytes, parted by the chosen break and by no
    // other CR or LF.
    std::size_t outputBreaks = 0;
    std::size_t column = 0;
    for (std::size_t i = 0; i < output.size();) {
        if (output.compare(i, lineBreak.size(), lineBreak) == 0) {
            ++outputBreaks;
            column = 0;
            i += lineBreak.size();
            continue;
        }
        KALVENTO_FUZZ_CHECK(!IsBreakByte(output[i]));
        KALVENTO_FUZZ_CHECK(++column <= static_cast<std::size_t>(width) || width == 0);
        ++i;
    }
    KALVENTO_FUZZ_CHECK(WithoutBreakBytes(output) == WithoutBreakBytes(input));
    KALVENTO_FUZZ_CHECK(outputBreaks == inputBreaks + folds);
    return 0;
}
