#include <gtest/gtest.h>

#include <string>

#include "core/LineBreakConverter.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConvertWhole.h"

namespace kalvento {
namespace {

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
};

class LineBreakConverterTest : public ::testing::TestWithParam<TConversionCase> {};

TEST_P(LineBreakConverterTest, ConvertsTheWholeInput) {
    const TConversionCase& c = GetParam();
    EXPECT_EQ(ConvertWhole(c.Input, c.Style), c.Expected);
}

using enum TLineBreakStyle;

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
                        Bytes(80) + "\r" + Bytes(80) + "\r" + Bytes(80) + "\rx"}),
    testing::TCaseName());

}  // namespace
}  // namespace kalvento
