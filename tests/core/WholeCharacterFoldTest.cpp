// Folding by whole characters: a character that would end past byte 80 begins the next line, in
// UTF-8 and in Shift-JIS, for characters of every length at bytes 79 to 81; a byte that belongs to
// no valid character counts alone, as in a byte fold. By columns, a wide character takes two and
// a combining mark none. The run-based path must give the same bytes as the rule however the
// input is cut into blocks.

#include <gtest/gtest.h>

#include <string>

#include "core/convert/LineBreakConverter.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConvertWhole.h"

namespace kalvento {
namespace {

using testing::ConvertInRuns;
using testing::ConvertWhole;
using testing::ConvertWholeCharacters;
using enum TCharacterSet;

std::string X(std::size_t count) {
    return std::string(count, 'x');
}

struct TWholeCase {
    const char* Name;
    friend void PrintTo(const TWholeCase& c, std::ostream* out) { *out << c.Name; }
    TCharacterSet Characters;
    std::string Input;
    std::string Expected;  // with LF line breaks
    bool Columns = false;
    int Width = FoldWidth;  // 0: no fold
};

class WholeCharacterFoldTest : public ::testing::TestWithParam<TWholeCase> {};

TEST_P(WholeCharacterFoldTest, KeepsEveryCharacterWhole) {
    const TWholeCase& c = GetParam();
    EXPECT_EQ(
        ConvertWholeCharacters(c.Input, TLineBreakStyle::Unix, c.Characters, c.Columns, c.Width),
        c.Expected);
    for (const TKernel kernel : SupportedKernels()) {
        for (const std::size_t block : {1, 2, 3, 127, 128, 129, 65536}) {
            for (const std::int64_t budget : {1, 4096}) {
                EXPECT_EQ(ConvertInRuns(
                              c.Input, TLineBreakStyle::Unix, block, budget,
                              {.Characters = c.Characters, .Columns = c.Columns, .Width = c.Width},
                              kernel),
                          c.Expected)
                    << KernelName(kernel) << ", blocks of " << block << ", budget " << budget;
            }
        }
    }
}

const std::string E = "\xC3\xA9";              // é, two bytes
const std::string A = "\xE3\x81\x82";          // あ, three bytes
const std::string Smile = "\xF0\x9F\x98\x80";  // U+1F600, four bytes
const std::string SjisA = "\x82\xA0";          // あ in Shift-JIS
const std::string Mark = "\xEF\xBB\xBF";       // the UTF-8 byte-order mark
const std::string Acute = "\xCC\x81";          // U+0301, a combining mark
const std::string HalfA = "\xEF\xBD\xB1";      // ｱ, half-width katakana, one column
const std::string Kanji = "\xE6\x97\xA5";      // 日, of a lead byte whose characters all take two
const std::string Hangul = "\xEB\xB7\x81";     // 뷁, the same

std::string Times(const std::string& text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i) {
        repeated += text;
    }
    return repeated;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeCharacterFoldTest,
    ::testing::Values(
        TWholeCase{"TwoBytesEndingAt80", Utf8, X(78) + E + "y", X(78) + E + "\ny"},
        TWholeCase{"TwoBytesAt80And81", Utf8, X(79) + E + "y", X(79) + "\n" + E + "y"},
        TWholeCase{"ThreeBytesEndingAt80", Utf8, X(77) + A + "y", X(77) + A + "\ny"},
        TWholeCase{"ThreeBytesFrom79", Utf8, X(78) + A, X(78) + "\n" + A},
        TWholeCase{"ThreeBytesFrom80", Utf8, X(79) + A, X(79) + "\n" + A},
        TWholeCase{"FourBytesEndingAt80", Utf8, X(76) + Smile + "y", X(76) + Smile + "\ny"},
        TWholeCase{"FourBytesFrom78", Utf8, X(77) + Smile, X(77) + "\n" + Smile},
        TWholeCase{"FourBytesFrom81AfterAFullLine", Utf8, X(80) + Smile, X(80) + "\n" + Smile},
        // The 128-byte block ends one or two bytes past byte 80 of the line, before the end of
        // the character: what lies behind the block must not be taken for its last bytes.
        TWholeCase{"FourBytesFrom79BlockEndingAt81", Utf8, X(46) + "\n" + X(78) + Smile + "y",
                   X(46) + "\n" + X(78) + "\n" + Smile + "y"},
        TWholeCase{"FourBytesFrom79BlockEndingAt82", Utf8, X(45) + "\n" + X(78) + Smile + "y",
                   X(45) + "\n" + X(78) + "\n" + Smile + "y"},
        TWholeCase{"FourBytesFrom80BlockEndingAt81", Utf8, X(46) + "\n" + X(79) + Smile + "y",
                   X(46) + "\n" + X(79) + "\n" + Smile + "y"},
        TWholeCase{"FourBytesFrom80BlockEndingAt82", Utf8, X(45) + "\n" + X(79) + Smile + "y",
                   X(45) + "\n" + X(79) + "\n" + Smile + "y"},
        TWholeCase{"LongLineOfThreeByteCharacters", Utf8,
                   [] {
                       std::string line;
                       for (int i = 0; i < 60; ++i) {
                           line += A;  // 26 fit in 78 bytes, then a fold
                       }
                       return line;
                   }(),
                   [] {
                       std::string lines;
                       for (int i = 0; i < 60; ++i) {
                           lines += (i == 26 || i == 52 ? "\n" : "") + A;
                       }
                       return lines;
                   }()},
        TWholeCase{"InvalidLeadCountsAlone", Utf8, X(79) + "\xE3" + "A", X(79) + "\xE3\nA"},
        TWholeCase{"CutCharacterAtTheEndCountsAlone", Utf8, X(79) + "\xE3\x81",
                   X(79) + "\xE3\n\x81"},
        TWholeCase{"SurrogateIsNoCharacter", Utf8, X(79) + "\xED\xA0\x80",
                   X(79) + "\xED\n\xA0\x80"},
        TWholeCase{"OverlongFormIsNoCharacter", Utf8, X(79) + "\xC0\xAF", X(79) + "\xC0\n\xAF"},
        TWholeCase{"LineBreakEndsACharacterBegun", Utf8, X(79) + "\xE3\r\n" + A,
                   X(79) + "\xE3\n" + A},
        TWholeCase{"ShiftJisEndingAt80", ShiftJis, X(78) + SjisA + "y", X(78) + SjisA + "\ny"},
        TWholeCase{"ShiftJisLeadAt80", ShiftJis, X(79) + SjisA, X(79) + "\n" + SjisA},
        TWholeCase{"ShiftJisLeadWithoutTrailCountsAlone", ShiftJis, X(79) + "\x82 ",
                   X(79) + "\x82\n "},
        TWholeCase{"ShiftJisTrailInTheLeadRange", ShiftJis, X(78) + "\x82\x82" + "A",
                   X(78) + "\x82\x82\nA"},
        TWholeCase{"ShiftJisRunOfLeadBytes", ShiftJis, X(77) + "\x82\x82\x82\xA0",
                   X(77) + "\x82\x82\n\x82\xA0"},
        // A run of lead bytes that begins before the block holding byte 80: its length in the
        // block before decides that the pair at bytes 79 and 80 stands across the fold.
        TWholeCase{"ShiftJisLeadRunFromTheBlockBefore", ShiftJis, X(81) + Times("\x82", 200),
                   X(80) + "\nx" + Times("\x82", 78) + "\n" + Times("\x82", 80) + "\n" +
                       Times("\x82", 42)},
        TWholeCase{"ShiftJisLeadRunFromTheBlockBefore64K", ShiftJis,
                   X(47) + "\n" + Times(X(79) + "\n", 818) + "x" + Times("\x82", 200),
                   X(47) + "\n" + Times(X(79) + "\n", 818) + "x" + Times("\x82", 78) + "\n" +
                       Times("\x82", 80) + "\n" + Times("\x82", 42)},
        TWholeCase{"ShiftJisLowTrailAt80", ShiftJis, X(78) + "\x95\x5C" + "z",  // 表
                   X(78) + "\x95\x5C\nz"},
        TWholeCase{"ShiftJisHalfWidthKatakanaIsOneByte", ShiftJis, X(79) + "\xB1\xB2",
                   X(79) + "\xB1\n\xB2"},
        TWholeCase{"ByteOrderMarkCountsInNoLine", Utf8, Mark + X(80) + "y", Mark + X(80) + "\ny"},
        TWholeCase{"ByteOrderMarkLaterIsACharacter", Utf8, X(78) + Mark, X(78) + "\n" + Mark},
        TWholeCase{"ByteOrderMarkByColumns", Utf8, Mark + X(80) + "y", Mark + X(80) + "\ny", true},
        // By columns: 40 wide characters fill a line of 80 columns, which holds 120 bytes.
        TWholeCase{"WideCharactersTakeTwoColumns", Utf8, Times(A, 41), Times(A, 40) + "\n" + A,
                   true},
        TWholeCase{"WideCharacterFromColumn80", Utf8, X(79) + A, X(79) + "\n" + A, true},
        TWholeCase{"WideCharacterEndingAtColumn80", Utf8, X(78) + A + "y", X(78) + A + "\ny", true},
        TWholeCase{"CombiningMarkStaysAtTheLineEnd", Utf8, X(80) + Acute + "y",
                   X(80) + Acute + "\ny", true},
        TWholeCase{"HalfWidthKatakanaTakesOneColumn", Utf8, X(79) + HalfA + "y",
                   X(79) + HalfA + "\ny", true},
        TWholeCase{"FourByteWideCharacter", Utf8, X(79) + Smile, X(79) + "\n" + Smile, true},
        TWholeCase{"ByteOfNoCharacterTakesOneColumn", Utf8, X(79) + "\xFF" + "y", X(79) + "\xFF\ny",
                   true},
        TWholeCase{"AsciiByColumnsIsTheByteFold", Utf8, X(81), X(80) + "\nx", true},
        TWholeCase{"ShiftJisColumnsAreItsBytes", ShiftJis, X(79) + SjisA, X(79) + "\n" + SjisA,
                   true},
        // Other widths. A character wider than the whole line stands on a line of its own.
        TWholeCase{"WidthOneACharacterALine", Utf8, "a" + A + E + "b\nc",
                   "a\n" + A + "\n" + E + "\nb\nc", false, 1},
        TWholeCase{"WidthOneByColumns", Utf8, A + Acute + "bc", A + Acute + "\nb\nc", true, 1},
        TWholeCase{"WidthOneShiftJis", ShiftJis, "a" + SjisA + "\xB1", "a\n" + SjisA + "\n\xB1",
                   false, 1},
        TWholeCase{"WidthThree", Utf8, "ab" + A + Smile + "c", "ab\n" + A + "\n" + Smile + "\nc",
                   false, 3},
        TWholeCase{"WidthZeroFoldsNothing", Utf8, X(200) + A + X(200), X(200) + A + X(200), false,
                   0},
        TWholeCase{"Width79", Utf8, X(77) + A + X(3), X(77) + "\n" + A + X(3), false, 79},
        TWholeCase{"Width81", Utf8, X(77) + Smile + X(78) + Smile,
                   X(77) + Smile + "\n" + X(78) + "\n" + Smile, false, 81},
        TWholeCase{"Width20", Utf8, Times(A, 30), Times(Times(A, 6) + "\n", 4) + Times(A, 6), false,
                   20},
        TWholeCase{"Width64", Utf8, Times(A, 30), Times(A, 21) + "\n" + Times(A, 9), false, 64},
        TWholeCase{"Width64ShiftJis", ShiftJis, "x" + Times(SjisA, 40),
                   "x" + Times(SjisA, 31) + "\n" + Times(SjisA, 9), false, 64},
        TWholeCase{"LargeWidth", Utf8, Times(A, 400), Times(A, 333) + "\n" + Times(A, 67), false,
                   1000},
        TWholeCase{"LargeWidthByColumns", Utf8, Times(A, 600), Times(A, 500) + "\n" + Times(A, 100),
                   true, 1000},
        // Runs of characters whose lead bytes tell their columns, taken ten at a time.
        TWholeCase{"IdeographsByColumns", Utf8, Times(Kanji + Hangul, 23),
                   Times(Kanji + Hangul, 20) + "\n" + Times(Kanji + Hangul, 3), true},
        TWholeCase{"IdeographsFromAnOddColumn", Utf8, "x" + Times(Kanji, 45),
                   "x" + Times(Kanji, 39) + "\n" + Times(Kanji, 6), true},
        TWholeCase{"IdeographsAtWidthOne", Utf8, Times(Kanji, 3) + "x",
                   Kanji + "\n" + Kanji + "\n" + Kanji + "\nx", true, 1}),
    testing::TCaseName());

// A text with characters of every length, bytes of none, Shift-JIS pairs and line breaks of
// every kind, folded at widths from one byte to past its lines, in blocks and with budgets of
// several sizes: by every kernel as by the rule, in each way of folding by characters.
TEST(WholeCharacterFold, AgreesWithTheRuleAtEveryWidth) {
    const std::string pieces[] = {"ab",
                                  E,
                                  A,
                                  Smile,
                                  SjisA,
                                  "\x82\x82\x82",
                                  "\xE3\x81",
                                  "\xFF",
                                  Acute,
                                  "\r\n",
                                  "\n",
                                  "\r",
                                  X(37),
                                  X(70),
                                  Times(A, 25),
                                  Times(Kanji, 14),
                                  Hangul + "\xE6\x97"};
    std::string text;
    for (std::size_t i = 0; text.size() < 4000; ++i) {
        text += pieces[(i * 7 + i / 5) % std::size(pieces)];
    }
    struct TWay {
        TCharacterSet Characters;
        bool Columns;
    };
    for (const TWay way : {TWay{Utf8, false}, TWay{ShiftJis, false}, TWay{Utf8, true}}) {
        for (const int width : {1, 2, 3, 4, 5, 63, 64, 65, 79, 80, 81, 0}) {
            const std::string expected = ConvertWholeCharacters(text, TLineBreakStyle::MsDos,
                                                                way.Characters, way.Columns, width);
            for (const TKernel kernel : SupportedKernels()) {
                for (const std::size_t block : {1, 3, 127, 65536}) {
                    for (const std::int64_t budget : {1, 4096}) {
                        ASSERT_EQ(ConvertInRuns(text, TLineBreakStyle::MsDos, block, budget,
                                                {.Characters = way.Characters,
                                                 .Columns = way.Columns,
                                                 .Width = width},
                                                kernel),
                                  expected)
                            << KernelName(kernel) << ", width " << width << ", columns "
                            << way.Columns << ", blocks of " << block << ", budget " << budget;
                    }
                }
            }
        }
    }
}

// Without multibyte characters at the end of its lines, a text folds as the byte fold does.
TEST(WholeCharacterFold, IsTheByteFoldForSingleByteText) {
    std::string text;
    for (int line = 0; line < 400; ++line) {
        text += X(static_cast<std::size_t>(line % 250)) + (line % 3 == 0 ? "\r\n" : "\n");
    }
    for (const TKernel kernel : SupportedKernels()) {
        for (const TCharacterSet characters : {Utf8, ShiftJis}) {
            EXPECT_EQ(ConvertInRuns(text, TLineBreakStyle::MsDos, 128, 1024,
                                    {.Characters = characters}, kernel),
                      ConvertWhole(text, TLineBreakStyle::MsDos))
                << KernelName(kernel);
        }
    }
}

}  // namespace
}  // namespace kalvento
