/*
 * Checks the line-break converter. ConvertWhole gives each table case's reference result, and
 * ConvertInRuns must match it for every supported kernel, every block size and every event budget.
 * The cases cover each break kind, blank lines, and folding at FoldWidth and other widths, 0
 * meaning no fold. A long mixed text checks the same agreement across block boundaries, and the
 * largest width must fold a line one byte too long exactly once.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/convert/LineBreakConverter.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConvertWhole.h"

namespace kalvento {
namespace {

using testing::ConvertInRuns;
using testing::ConvertWhole;

std::string Bytes(std::size_t count, char byte = 'x') {
    return std::string(count, byte);
}

struct TConversionCase {
    const char* Name;
    friend void PrintTo(const TConversionCase& c, std::ostream* out) { *out << c.Name; }
    TLineBreakStyle Style;
    std::string Input;
    std::string Expected;
    // Defaults to the usual fold width, so most cases name only style, input and output.
    int Width = FoldWidth;  // 0: no fold
};

class LineBreakConverterTest : public ::testing::TestWithParam<TConversionCase> {};

// The block sizes a conversion reads in: single bytes, the window's 128 and its neighbours, and
// kalvento-cli's 64 KiB; and budgets of bytes between two rounds of events, one of them just
// past the converter's 64-byte blocks.
constexpr std::size_t BlockSizes[] = {1, 127, 128, 129, 65536};
constexpr std::int64_t Budgets[] = {1, 3, 65, 1024, 4096};

// Every case by the rule, and by the run-based path of every kernel this machine runs.
TEST_P(LineBreakConverterTest, ConvertsTheWholeInput) {
    const TConversionCase& c = GetParam();
    // Each case is checked 25 times per kernel: 5 block sizes times 5 budgets.
    EXPECT_EQ(ConvertWhole(c.Input, c.Style, c.Width), c.Expected);
    for (const TKernel kernel : SupportedKernels()) {
        for (const std::size_t block : BlockSizes) {
            for (const std::int64_t budget : Budgets) {
                EXPECT_EQ(
                    ConvertInRuns(c.Input, c.Style, block, budget, {.Width = c.Width}, kernel),
                    c.Expected)
                    << KernelName(kernel) << ", blocks of " << block << ", budget " << budget;
            }
        }
    }
}

using enum TLineBreakStyle;

// CR LF together is one break, while LF CR is two. A fold adds a break after Width bytes, but none
// where a break already follows exactly. For example, 81 bytes and CRLF become 80 bytes, a break,
// one byte and a break. Width63: 127 bytes and CR become 63 bytes, a break, 63 more, a break, one
// byte and a break. Folding counts bytes, so 79 bytes and 0x82 0xA0 fold between the two bytes of
// the character.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineBreakConverterTest,
    ::testing::Values(
        TConversionCase{"CrLfToUnix", Unix, "a\r\nb", "a\nb"},
        TConversionCase{"LfToMsDos", MsDos, "a\nb", "a\r\nb"},
        TConversionCase{"CrLfAndCrToMac", Macintosh, "a\r\nb\r", "a\rb\r"},
        TConversionCase{"LeadingLf", MsDos, "\nabc", "\r\nabc"},
        TConversionCase{"CrCrKeepsBlankLine", MsDos, "\r\r", "\r\n\r\n"},
        TConversionCase{"LfCrIsTwoBreaks", Unix, "x\n\ry", "x\n\ny"},
        TConversionCase{"CrLfCrLfIsTwoBreaks", Unix, "\r\n\r\n", "\n\n"},
        TConversionCase{"LfLfKeepsBlankLine", MsDos, "a\n\nb", "a\r\n\r\nb"},
        TConversionCase{"CrLfLfKeepsBlankLine", Unix, "a\r\n\nb", "a\n\nb"},
        TConversionCase{"ManyLfLines", Macintosh, "\n\n\n", "\r\r\r"},
        TConversionCase{"NoBreakAddedAtEnd", MsDos, "abc", "abc"},
        TConversionCase{"FoldsLongLine", MsDos, Bytes(200),
                        Bytes(80) + "\r\n" + Bytes(80) + "\r\n" + Bytes(40)},
        TConversionCase{"EightyFitsExactly", MsDos, Bytes(80) + "\r\n" + Bytes(80),
                        Bytes(80) + "\r\n" + Bytes(80)},
        TConversionCase{"EightyOneFoldsOnce", Unix, Bytes(81) + "\r\n", Bytes(80) + "\nx\n"},
        TConversionCase{"OneSixtyNoEmptyLine", Unix, Bytes(160) + "\r\n",
                        Bytes(80) + "\n" + Bytes(80) + "\n"},
        TConversionCase{"FoldNeverSplitsCrLf", MsDos, Bytes(80) + "\r\n" + "y",
                        Bytes(80) + "\r\ny"},
        TConversionCase{"TabAndNulAreOrdinary", Unix, std::string("\t\0\t", 3) + Bytes(78) + "z",
                        std::string("\t\0\t", 3) + Bytes(77) + "\nxz"},
        TConversionCase{"DoubleByteCharacterSplitByFold", MsDos, Bytes(79) + "\x82\xA0\r",
                        Bytes(79) + "\x82\r\n\xA0\r\n"},
        TConversionCase{"CountRestartsAfterEveryBreakKind", Macintosh,
                        Bytes(80) + "\n" + Bytes(80) + "\r" + Bytes(81),
                        Bytes(80) + "\r" + Bytes(80) + "\r" + Bytes(80) + "\rx"},
        // Other widths: none, one byte, around 80, and around the converter's 64-byte blocks.
        TConversionCase{"WidthZeroFoldsNothing", MsDos, Bytes(300) + "\n" + Bytes(81),
                        Bytes(300) + "\r\n" + Bytes(81), 0},
        TConversionCase{"WidthOneIsAByteALine", Unix, "abc\r\nde", "a\nb\nc\nd\ne", 1},
        TConversionCase{"WidthOneKeepsBlankLines", MsDos, "a\n\nb\r\r\n", "a\r\n\r\nb\r\n\r\n", 1},
        TConversionCase{"Width79", MsDos, Bytes(79) + "\r\n" + Bytes(80),
                        Bytes(79) + "\r\n" + Bytes(79) + "\r\nx", 79},
        TConversionCase{"Width81", Unix, Bytes(81) + "\n" + Bytes(163),
                        Bytes(81) + "\n" + Bytes(81) + "\n" + Bytes(81) + "\nx", 81},
        TConversionCase{"Width63", Unix, Bytes(127) + "\r", Bytes(63) + "\n" + Bytes(63) + "\nx\n",
                        63},
        TConversionCase{"Width64", Unix, "\n" + Bytes(129),
                        "\n" + Bytes(64) + "\n" + Bytes(64) + "\nx", 64},
        TConversionCase{"Width65", Macintosh, Bytes(64) + "\r\n" + Bytes(131),
                        Bytes(64) + "\r" + Bytes(65) + "\r" + Bytes(65) + "\rx", 65}),
    testing::TCaseName());

// A text that crosses every block boundary with something: breaks of every kind, blank lines,
// lines of 79 to 81 bytes and far longer, double-byte characters, TAB and NUL.
std::string AwkwardText(std::size_t size) {
    // Fourteen pieces, several ending or starting with a break, so the pieces join into breaks
    // such as CR followed by LF.
    const std::string pieces[] = {"\r\n",
                                  "\r",
                                  "\n",
                                  "\n\n",
                                  "\r\r\n",
                                  "\t",
                                  std::string(1, '\0'),
                                  "\x82\xA0",
                                  "\xE3\x81\x82",
                                  Bytes(79),
                                  Bytes(80),
                                  Bytes(81),
                                  Bytes(200, 'y'),
                                  "z"};
    std::string text;
    // i*7 alone would switch between pieces 0 and 7 only; adding i/3 moves the order on, giving 0,
    // 7, 0, 8, 1, 8 and so on. The text can pass size by up to one piece.
    for (std::size_t i = 0; text.size() < size; ++i) {
        text += pieces[(i * 7 + i / 3) % std::size(pieces)];
    }
    return text;
}

TEST(RunBasedConversion, AgreesWithTheRuleAcrossEveryBlockBoundary) {
    // 70000 bytes passes 65536, so even the largest block size has a boundary inside the text.
    const std::string text = AwkwardText(70000);
    for (const int width : {80, 0, 1, 2, 63, 64, 65, 79, 81}) {
        for (const TLineBreakStyle style : {MsDos, Unix, Macintosh}) {
            if (width != FoldWidth && style != MsDos) {
                continue;  // the styles at the usual width; the other widths in one
            }
            // Worked out once per width and style, then compared with every kernel, block size and
            // budget.
            const std::string expected = ConvertWhole(text, style, width);
            for (const TKernel kernel : SupportedKernels()) {
                for (const std::size_t block : BlockSizes) {
                    for (const std::int64_t budget : Budgets) {
                        ASSERT_EQ(
                            ConvertInRuns(text, style, block, budget, {.Width = width}, kernel),
                            expected)
                            << KernelName(kernel) << ", width " << width << ", blocks of " << block
                            << ", budget " << budget;
                    }
                }
            }
        }
    }
}

// The largest width: a line one byte longer folds once, its last byte alone on the next line.
TEST(RunBasedConversion, FoldsAtTheLargestWidth) {
    // One byte past the largest width, then LF: the last byte ends up alone on the next line.
    const std::string input = Bytes(LargestFoldWidth + 1) + "\n";
    const std::string expected = Bytes(LargestFoldWidth) + "\r\nx\r\n";
    EXPECT_EQ(ConvertWhole(input, MsDos, LargestFoldWidth), expected);
    for (const TKernel kernel : SupportedKernels()) {
        // One block large enough for the whole input, with a budget of 4096 bytes between rounds.
        EXPECT_EQ(ConvertInRuns(input, MsDos, 65536, 4096, {.Width = LargestFoldWidth}, kernel),
                  expected)
            << KernelName(kernel);
    }
}

}  // namespace
}  // namespace kalvento
