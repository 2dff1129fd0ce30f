// What a text is found to be: ASCII, valid UTF-8, valid Shift-JIS, the bytes of no character in
// each, a UTF-8 byte-order mark; fed whole and in pieces of every size, since a character may
// stand across two reads. The oracle parses the text its own way; the hand-made column is what
// both must say.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/convert/EncodingScan.h"
#include "tests/support/CaseName.h"
#include "tests/support/CharacterOracle.h"

namespace kalvento {
namespace {

using enum TCharacterSet;

struct TScanCase {
    const char* Name;
    friend void PrintTo(const TScanCase& c, std::ostream* out) { *out << c.Name; }
    std::string Text;
    std::int64_t InvalidUtf8;
    std::int64_t InvalidShiftJis;
    TCharacterSet Chosen;  // with UTF-8 as the fallback
};

class EncodingScanTest : public ::testing::TestWithParam<TScanCase> {};

// Every kernel here, with pieces of every size.
std::vector<std::pair<TKernel, std::size_t>> Ways() {
    std::vector<std::pair<TKernel, std::size_t>> ways;
    for (const TKernel kernel : SupportedKernels()) {
        for (const std::size_t piece : {1, 2, 3, 4, 7, 65536}) {
            ways.emplace_back(kernel, piece);
        }
    }
    return ways;
}

TEST_P(EncodingScanTest, FindsWhatTheTextIs) {
    const TScanCase& c = GetParam();
    const testing::TOracleEncoding oracle = testing::OracleEncoding(c.Text);
    EXPECT_EQ(oracle.InvalidUtf8, c.InvalidUtf8) << "the oracle itself";
    EXPECT_EQ(oracle.InvalidShiftJis, c.InvalidShiftJis) << "the oracle itself";
    for (const auto& [kernel, piece] : Ways()) {
        SCOPED_TRACE(KernelName(kernel));
        TEncodingScan scan({}, kernel);
        for (std::size_t at = 0; at < c.Text.size(); at += piece) {
            const std::string part = c.Text.substr(at, piece);
            scan.Look(reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
        }
        scan.Finish();
        EXPECT_EQ(scan.InvalidBytes(Utf8), c.InvalidUtf8) << "pieces of " << piece;
        EXPECT_EQ(scan.InvalidBytes(ShiftJis), c.InvalidShiftJis) << "pieces of " << piece;
        EXPECT_EQ(scan.Ascii(), oracle.Ascii);
        EXPECT_EQ(scan.Utf8Mark(), oracle.Utf8Mark);
        EXPECT_EQ(ChooseCharacterSet(scan, Utf8), c.Chosen);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodingScanTest,
    ::testing::Values(
        TScanCase{"Empty", "", 0, 0, Utf8}, TScanCase{"AsciiIsBoth", "plain text\r\n", 0, 0, Utf8},
        // 予定です in UTF-8: read as Shift-JIS, pairs until a lead byte is left at the end.
        TScanCase{"Utf8Japanese", "\xE4\xBA\x88\xE5\xAE\x9A\xE3\x81\xA7\xE3\x81\x99", 0, 1, Utf8},
        // 予定です in Shift-JIS: as UTF-8, all but one pair (C5 82) is no character.
        TScanCase{"ShiftJisJapanese", "\x97\x5C\x92\xE8\x82\xC5\x82\xB7", 5, 0, ShiftJis},
        TScanCase{"ShiftJisHalfWidthKatakana", "\xB1\xB2\xB3", 3, 0, ShiftJis},
        // The ends of the half-width katakana, A1 and DF, each a character alone, and the bytes
        // just outside them: A0 is none, E0 begins a pair that a line break cannot end.
        TScanCase{"HalfWidthKatakanaAtBothEnds", "\xA1\xDF\n", 2, 0, ShiftJis},
        TScanCase{"JustOutsideTheHalfWidthKatakana", "\xA0\xE0\n", 2, 2, Utf8},
        TScanCase{"NeitherFallsBack", "\xFF\xFE", 2, 2, Utf8},
        // Cut short, it is no UTF-8 but a Shift-JIS pair.
        TScanCase{"Utf8CutAtTheEnd", "ab\xE3\x81", 2, 0, ShiftJis},
        TScanCase{"ByteOrderMark", "\xEF\xBB\xBFtext", 0, 0, Utf8},
        TScanCase{"FourByteCharacter", "\xF0\x9F\x98\x80", 0, 0, Utf8},
        TScanCase{"SurrogateIsNoUtf8", "\xED\xA0\x80", 3, 1, Utf8}),
    testing::TCaseName());

}  // namespace
}  // namespace kalvento
