// The counts of --info and the verdict of --check: against hand-made counts, against counts made
// the plain way byte by byte, in blocks of every size, and against converting and comparing.

#include <gtest/gtest.h>

#include <string>

#include "core/convert/LineBreakCounts.h"
#include "tests/support/CaseName.h"
#include "tests/support/CharacterOracle.h"
#include "tests/support/ConvertWhole.h"

namespace kalvento {

// Found by Google Test through argument-dependent lookup, so a failing EXPECT_EQ on counts prints
// these named fields; an absent end mark prints as "none".
void PrintTo(const TLineBreakCounts& c, std::ostream* out) {
    *out << "crlf=" << c.CrLf << " lf=" << c.Lf << " cr=" << c.Cr << " lines=" << c.Lines
         << " longest=" << c.Longest << " over80=" << c.OverWidth
         << " eof=" << (c.EndMarkAt ? std::to_string(*c.EndMarkAt) : "none")
         << " split=" << c.Split;
}

namespace {

using testing::OracleCounts;

// Feeds one counter the text in pieces of block bytes, the last holding what remains: 10 bytes in
// blocks of 4 go in as 4, 4 and 2. Finish sees the same bytes whatever the cuts, so its counts
// must not depend on where a break, a CR LF pair or a character was cut.
TLineBreakCounts CountInBlocks(const std::string& text, std::optional<TCharacterSet> characters,
                               std::size_t block, bool columns = false,
                               TKernel kernel = ChosenKernel(), int width = FoldWidth) {
    TLineBreakCounter counter(characters, block, columns, kernel, width);
    for (std::size_t at = 0; at < text.size(); at += block) {
        // substr clamps at the end of the text, so the last piece comes out short rather than out
        // of range.
        const std::string piece = text.substr(at, block);
        counter.Count(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    }
    return counter.Finish();
}

// Each 'x' is one byte and one character, so the line lengths in the cases below read straight off
// the argument.
std::string X(std::size_t count) {
    return std::string(count, 'x');
}

// Fields of Expected that a case leaves out of its designated initializer stay at their defaults.
// Characters left empty means the fold by bytes.
struct TCountCase {
    const char* Name;
    friend void PrintTo(const TCountCase& c, std::ostream* out) { *out << c.Name; }
    std::string Text;
    std::optional<TCharacterSet> Characters;
    TLineBreakCounts Expected;
    bool Columns = false;
};

class LineBreakCountsTest : public ::testing::TestWithParam<TCountCase> {};

// Block size 1 cuts between every two bytes. Sizes 2, 3 and 4 cut CR LF pairs and characters of
// two to four bytes at every offset. Size 65536 passes each of these short texts whole. Every
// block size is tried with every supported kernel.
TEST_P(LineBreakCountsTest, CountsTheWholeFile) {
    const TCountCase& c = GetParam();
    // The hand-made counts are checked against the plain count first, so a wrong hand count is
    // told apart from a wrong counter.
    EXPECT_EQ(OracleCounts(c.Text, c.Characters, c.Columns), c.Expected) << "the oracle itself";
    for (const TKernel kernel : SupportedKernels()) {
        for (const std::size_t block : {1, 2, 3, 4, 7, 127, 65536}) {
            EXPECT_EQ(CountInBlocks(c.Text, c.Characters, block, c.Columns, kernel), c.Expected)
                << KernelName(kernel) << ", blocks of " << block;
        }
    }
}

using enum TCharacterSet;

// In EveryKindOfBreak, the lines a, bb, ccc and dddd end in CR LF, LF, CR and nothing, so each
// first-line field takes the number of the line its break ends. In BlankLinesCount, LF, LF, CR and
// CR LF end four empty lines, so Longest stays 0. In EndMarkAndWhatFollowsIt, the mark at offset 2
// and the bytes after it still make a five-byte line.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineBreakCountsTest,
    ::testing::Values(
        TCountCase{"Empty", "", std::nullopt, {}},
        TCountCase{"EveryKindOfBreak",
                   "a\r\nbb\nccc\rdddd",
                   std::nullopt,
                   {.CrLf = 1,
                    .Lf = 1,
                    .Cr = 1,
                    .Lines = 4,
                    .Longest = 4,
                    .FirstCrLfLine = 1,
                    .FirstLfLine = 2,
                    .FirstCrLine = 3}},
        TCountCase{"BlankLinesCount",
                   "\n\n\r\r\n",
                   std::nullopt,
                   {.CrLf = 1,
                    .Lf = 2,
                    .Cr = 1,
                    .Lines = 4,
                    .FirstCrLfLine = 4,
                    .FirstLfLine = 1,
                    .FirstCrLine = 3}},
        TCountCase{
            "LongLines",
            X(80) + "\n" + X(81) + "\n" + X(300),
            std::nullopt,
            {.Lf = 2, .Lines = 3, .Longest = 300, .OverWidth = 2, .Folded = 2, .FirstLfLine = 1}},
        TCountCase{"EndMarkAndWhatFollowsIt",
                   "ab\x1A"
                   "cd\r\n",
                   std::nullopt,
                   {.CrLf = 1,
                    .Lines = 1,
                    .Longest = 5,
                    .EndMarkAt = 2,
                    .FirstCrLfLine = 1,
                    .EndMarkLine = 1}},
        TCountCase{
            "Utf8SplitAtTwoOfThreeFolds",
            [] {
                // The folds at 80 = 26 × 3 + 2 and 160 = 53 × 3 + 1 fall inside a character.
                std::string line;
                for (int i = 0; i < 100; ++i) {
                    line += "\xE3\x81\x82";  // 300 bytes: folds at 80, 160, 240
                }
                return line;
            }(),
            Utf8,
            {.Lines = 1, .Longest = 300, .OverWidth = 1, .Folded = 1, .Split = 2}},  // 240 falls
                                                                                     // between two
        TCountCase{"Utf8NothingSplitOnAFullLine",
                   X(80) + "\xC3\xA9",
                   Utf8,
                   {.Lines = 1, .Longest = 82, .OverWidth = 1, .Folded = 1}},
        TCountCase{"Utf8TwoBytesAcross80",
                   X(79) + "\xC3\xA9" + X(10),
                   Utf8,
                   {.Lines = 1, .Longest = 91, .OverWidth = 1, .Folded = 1, .Split = 1}},
        TCountCase{"Utf8FourBytesAcross80",
                   X(77) + "\xF0\x9F\x98\x80" + "y",
                   Utf8,
                   {.Lines = 1, .Longest = 82, .OverWidth = 1, .Folded = 1, .Split = 1}},
        TCountCase{"Utf8InvalidBytesSplitNothing",
                   X(79) + "\xE3\x41\x41",
                   Utf8,
                   {.Lines = 1, .Longest = 82, .OverWidth = 1, .Folded = 1}},
        TCountCase{"ShiftJisPairAcross80",
                   X(79) + "\x82\xA0",
                   ShiftJis,
                   {.Lines = 1, .Longest = 81, .OverWidth = 1, .Folded = 1, .Split = 1}},
        TCountCase{"ShiftJisPairEndingAt80",
                   X(78) + "\x82\x82" + "z",
                   ShiftJis,
                   {.Lines = 1, .Longest = 81, .OverWidth = 1, .Folded = 1}},
        TCountCase{"ShiftJisRunOfLeadBytes",
                   X(77) + "\x82\x82\x82\xA0",
                   ShiftJis,
                   {.Lines = 1, .Longest = 81, .OverWidth = 1, .Folded = 1, .Split = 1}},
        TCountCase{"ShiftJisPairsAllTheWay",
                   [] {
                       // Pairs are counted from the start of the line. In ShiftJisRunOfLeadBytes,
                       // 82 82 at bytes 77 and 78 is a pair, so 82 A0 sits at 79 and 80 and the
                       // fold at 80 splits it.
                       std::string line;
                       for (int i = 0; i < 81; ++i) {
                           line += "\x82\xA0";  // 162 bytes: folds at 80 and 160, between pairs
                       }
                       return X(1) + line;  // one byte ahead: every fold splits a pair
                   }(),
                   ShiftJis,
                   {.Lines = 1, .Longest = 163, .OverWidth = 1, .Folded = 1, .Split = 2}},
        // A byte-order mark is no part of a line to a fold by characters; to the byte fold it is.
        TCountCase{"ByteOrderMarkInNoLineByCharacters",
                   "\xEF\xBB\xBF" + X(80),
                   Utf8,
                   {.Lines = 1, .Longest = 80, .StartsWithUtf8Mark = true}},
        TCountCase{
            "ByteOrderMarkInTheByteFoldsLine",
            "\xEF\xBB\xBF" + X(80),
            std::nullopt,
            {.Lines = 1, .Longest = 83, .OverWidth = 1, .Folded = 1, .StartsWithUtf8Mark = true}},
        // By columns: 41 wide characters are 82 columns, 123 bytes.
        TCountCase{"WideCharactersByColumns",
                   [] {
                       // Longest is in columns here. The second line, three x and a combining
                       // mark, comes to 3 columns, so only the first line is over 80.
                       std::string line;
                       for (int i = 0; i < 41; ++i) {
                           line += "\xE3\x81\x82";
                       }
                       return line + "\n" + X(3) + "\xCC\x81";  // a combining mark takes none
                   }(),
                   Utf8,
                   {.Lf = 1,
                    .Lines = 2,
                    .Longest = 82,
                    .OverWidth = 1,
                    .Folded = 1,
                    .Split = 1,
                    .FirstLfLine = 1},
                   true}),
    testing::TCaseName());

// Text number n of a fixed series: n % 40 awkward pieces (breaks of every kind, Ctrl+Z, whole
// and cut characters of both encodings, lines around 80 bytes), picked by a small congruential
// generator that starts from n, so that a failure names its text by its number.
std::string AwkwardText(std::uint32_t n) {
    // The pieces are breaks, Ctrl+Z, whole characters of both encodings, a lone UTF-8 lead byte,
    // runs that add up to lines just under, at and over 80 bytes, a byte-order mark and a
    // combining mark.
    const std::string pieces[] = {
        "\r\n", "\r",  "\n",  "\x1A", "\x82\xA0", "\xE3\x81\x82", "\xF0\x9F\x98\x80",
        "\xC3", X(37), X(79), X(80),  "y",        "\xEF\xBB\xBF", "\xCC\x81"};
    std::string text;
    // The text takes n % 40 pieces, so n = 40, 80, … give an empty text. The state starts at n, so
    // a given n always rebuilds the same text.
    for (std::uint32_t state = n, i = 0; i < n % 40; ++i) {
        state = state * 1103515245 + 12345;
        // The high bits are taken because the lowest bit of this generator only alternates from
        // step to step.
        text += pieces[(state >> 16) % std::size(pieces)];
    }
    return text;
}

// Texts of every awkward kind, against the plain count and against a real conversion: --check's
// verdict is what converting (by bytes, by characters, by columns) and comparing would say.
TEST(LineBreakCounts, AgreeWithThePlainCountAndWithConverting) {
    // Characters left empty counts by bytes; otherwise the count is by characters of that set, or
    // by columns when Columns is set.
    struct TWay {
        std::optional<TCharacterSet> Characters;
        bool Columns;
    };
    // Each length from 0 to 39 pieces comes up fifteen times among the 600 texts.
    for (std::uint32_t n = 1; n <= 600; ++n) {
        const std::string text = AwkwardText(n);
        // Only the text before the first Ctrl+Z is converted. With no Ctrl+Z, find returns npos
        // and substr keeps the whole text.
        const std::string_view converted = std::string_view(text).substr(0, text.find('\x1A'));
        for (const TWay way : {TWay{std::nullopt, false}, TWay{Utf8, false}, TWay{ShiftJis, false},
                               TWay{Utf8, true}}) {
            // Every fold mode at the widths around the default, none, one, and a large one.
            for (const int width : {80, 0, 1, 79, 81, 100'000}) {
                // Block sizes run from 1 to 9 and change with n, so the cuts fall differently from
                // text to text.
                const TLineBreakCounts counts = CountInBlocks(text, way.Characters, 1 + n % 9,
                                                              way.Columns, ChosenKernel(), width);
                // The message names n and the width, so AwkwardText(n) rebuilds the failing text.
                ASSERT_EQ(counts, OracleCounts(text, way.Characters, way.Columns, width))
                    << "text " << n << ", width " << width;
                for (const TLineBreakStyle style :
                     {TLineBreakStyle::MsDos, TLineBreakStyle::Unix, TLineBreakStyle::Macintosh}) {
                    const std::string output =
                        way.Characters ? testing::ConvertWholeCharacters(
                                             converted, style, *way.Characters, way.Columns, width)
                                       : testing::ConvertWhole(converted, style, width);
                    // For each of the three styles, the verdict must say "changes" exactly when
                    // the converted output differs from the whole input, Ctrl+Z and what follows
                    // it included.
                    ASSERT_EQ(ConversionWouldChange(counts, style), output != text)
                        << "text " << n << ", width " << width;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kalvento
