// The transcoder against the C library's iconv over every code of CP932 and EUC-JP both ways,
// and its faults, places, marks and pieces on small texts.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/convert/EncodingGuess.h"
#include "core/convert/Transcoder.h"
#include "core/convert/TranscodingPass.h"
#include "tests/support/CaseName.h"

namespace kalvento {
namespace {

// The whole text through a pass, in pieces of the given size.
struct TTranscoded {
    // The output bytes of every piece, in order, joined into one string.
    std::string Text;
    // Taken after Finish, so it includes faults that only the end of the input reveals.
    TTranscodingReport Report;
};

// By default it keeps any mark, refuses rather than replaces, and uses pieces of 64 KiB, so most
// short inputs go through one Look call.
TTranscoded Transcode(const std::string& input, TTextEncoding from, TCharacterSet to,
                      TByteOrderMark mark = TByteOrderMark::Keep, bool replace = false,
                      std::size_t piece = 65536) {
    // A new pass for each call, so no state carries over between cases or piece sizes.
    TTranscodingPass pass(from, to, mark, replace);
    std::string text;
    const auto take = [&](const std::uint8_t* data, std::size_t size) {
        text.append(reinterpret_cast<const char*>(data), size);
        return true;
    };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
    // Cuts the input into consecutive pieces, of which the last may be shorter. For example, 10
    // bytes with a piece of 3 give Look calls of 3, 3, 3 and 1 bytes. An empty input makes no Look
    // call and goes straight to Finish.
    for (std::size_t at = 0; at < input.size(); at += piece) {
        pass.Look(bytes + at, std::min(piece, input.size() - at), take);
    }
    // Finish comes after the last piece, so that a character still incomplete at the end is
    // counted, as the broken-UTF-8 case with its trailing three bytes expects.
    pass.Finish(take);
    return {text, pass.Report()};
}

// What glibc's iconv makes of the bytes, or none where it refuses them (or, as for the language
// tags that it drops, writes nothing for a character).
std::optional<std::string> Iconv(const char* to, const char* from, const std::string& input) {
    // iconv_open takes the target encoding first, then the source, in the same order as this
    // function's parameters.
    const iconv_t converter = ::iconv_open(to, from);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
    // return void.
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
    // A copy, because iconv advances through a non-const char pointer.
    std::string in = input;
    // Gives room for four output bytes per input byte plus 16. If the output still runs out, iconv
    // fails with input left over and the result is none.
    std::string out(4 * input.size() + 16, '\0');
    char* inNext = in.data();
    std::size_t inLeft = in.size();
    char* outNext = out.data();
    std::size_t outLeft = out.size();
    // Counts as done only when iconv reports no error and has consumed every byte. A sequence cut
    // off at the end of the input leaves bytes unread, so glibc's reading of it is none here.
    const bool done =
        ::iconv(converter, &inNext, &inLeft, &outNext, &outLeft) != static_cast<std::size_t>(-1) &&
        inLeft == 0;
    ::iconv_close(converter);
    // Empty output counts as none even on success, so an empty input also yields none.
    if (!done || outNext == out.data()) {
        return std::nullopt;
    }
    // Trims the buffer to the bytes iconv wrote.
    out.resize(static_cast<std::size_t>(outNext - out.data()));
    return out;
}

// Encodes a code point as UTF-8 with the standard bit layout and no range check; callers skip the
// surrogates themselves. For example, 0x3042 gives 0xE3 0x81 0x82: 0x3042 >> 12 is 3, the middle
// six bits are 0x01 and the low six are 0x02.
std::string Utf8Of(std::uint32_t codePoint) {
    std::string text;
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | codePoint >> 6);
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | codePoint >> 12);
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | codePoint >> 18);
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return text;
}

// What the transcoder reads the bytes as, alone: the UTF-8, or none for a fault.
std::optional<std::string> Decoded(const std::string& bytes, TTextEncoding from) {
    // Keeps any mark and refuses on a fault, so a code the transcoder rejects gives none rather
    // than a replacement character.
    const TTranscoded result = Transcode(bytes, from, TCharacterSet::Utf8);
    if (result.Report.Faults != 0) {
        return std::nullopt;
    }
    return result.Text;
}

// Checks every single byte from 0x80 upward, and every lead byte paired with each second byte from
// 0x40 to 0xFC, against glibc's CP932.
TEST(Cp932, EveryCodeDecodesAsGlibcDecodesIt) {
    int doubleCodes = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        const std::string single(1, static_cast<char>(lead));
        EXPECT_EQ(Decoded(single, TTextEncoding::ShiftJis), Iconv("UTF-8", "CP932", single))
            << std::hex << lead;
        // Bytes that are no lead are compared only on their own.
        if (!IsShiftJisLead(static_cast<std::uint8_t>(lead))) {
            continue;
        }
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            const std::optional<std::string> ours = Decoded(code, TTextEncoding::ShiftJis);
            // Where the second byte is no trail, the transcoder must refuse the pair, whatever
            // glibc writes.
            const std::optional<std::string> glibc = Iconv("UTF-8", "CP932", code);
            // glibc reads a lead byte and a byte that ends no pair as a fault and an ASCII byte.
            EXPECT_EQ(ours,
                      IsShiftJisTrail(static_cast<std::uint8_t>(trail)) ? glibc : std::nullopt)
                << std::hex << lead << trail;
            // Counts only the pairs the transcoder accepts, so the exact total below fixes the
            // size of its double-byte reading.
            doubleCodes += ours ? 1 : 0;
        }
    }
    // JIS X 0208, NEC row 13, the NEC-selected and IBM extensions, the user-defined area.
    EXPECT_EQ(doubleCodes, 9604);
}

// The expected code points are written out here rather than taken from glibc, so the two cannot
// share a wrong reading.
TEST(Cp932, WindowsReadingOfTheCodesThatJisReadsOtherwise) {
    for (const auto& [code, character] : std::vector<std::pair<std::string, std::uint32_t>>{
             {"\x5C", 0x5C},        // the backslash, not the yen sign
             {"\x81\x60", 0xFF5E},  // not U+301C
             {"\x81\x5F", 0xFF3C},  // not U+005C
             {"\x81\x7C", 0xFF0D},  // not U+2212
             {"\x87\x40", 0x2460},  // NEC row 13: circled one
             {"\xFA\x5C", 0x7E8A},  // IBM extension
             {"\xED\x40", 0x7E8A},  // its NEC-selected twin
             {"\xF0\x40", 0xE000},  // the user-defined area, the private use area
             {"\xB1", 0xFF71}}) {   // half-width katakana stays half-width
        EXPECT_EQ(Decoded(code, TTextEncoding::ShiftJis), Utf8Of(character)) << character;
    }
}

// Walks all of Unicode except the surrogates, one character at a time, into Shift-JIS.
TEST(Cp932, EveryCharacterEncodesAsGlibcEncodesIt) {
    int forms = 0;
    for (std::uint32_t codePoint = 1; codePoint < 0x110000; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            continue;
        }
        // After a letter, so that U+FEFF is a character and not the text's byte-order mark.
        const std::string character = Utf8Of(codePoint);
        // The leading "a" is also one byte in the output, and substr(1) strips it off again.
        const TTranscoded ours =
            Transcode("a" + character, TTextEncoding::Utf8, TCharacterSet::ShiftJis);
        const std::optional<std::string> glibc = Iconv("CP932", "UTF-8", character);
        // ASSERT stops at the first disagreement instead of reporting up to a million of them. A
        // fault on the transcoder's side is compared as none.
        ASSERT_EQ(ours.Report.Faults == 0 ? std::optional(ours.Text.substr(1)) : std::nullopt,
                  glibc)
            << std::hex << codePoint;
        // Counts the characters that glibc can write, which must come to 9405.
        forms += glibc ? 1 : 0;
    }
    EXPECT_EQ(forms, 9405);
}

// Where a character has more than one Shift-JIS code, the one written must be the code listed
// here.
TEST(Cp932, WritesTheCodeWindowsPicks) {
    for (const auto& [character, code] : std::vector<std::pair<std::uint32_t, std::string>>{
             {0x7E8A, "\xFA\x5C"},  // IBM's row over the NEC-selected one
             {0x2170, "\xFA\x40"},  // small roman one
             {0x2252, "\x81\xE0"},  // JIS X 0208 over NEC row 13
             {0x2160, "\x87\x54"},  // NEC row 13 over IBM's
             {0xFF5E, "\x81\x60"},
             {0xFF71, "\xB1"}}) {
        // One character alone, without the leading letter; none of these characters is U+FEFF.
        EXPECT_EQ(Transcode(Utf8Of(character), TTextEncoding::Utf8, TCharacterSet::ShiftJis).Text,
                  code)
            << std::hex << character;
    }
}

// Tries every two-byte code, every three-byte code after 0x8F with each byte from 0xA1 to 0xFE,
// and each kana code after 0x8E.
TEST(EucJp, EveryCodeDecodesAsGlibcOrItsWindowsFormDecodesIt) {
    int codes = 0;
    for (int first = 0xA1; first <= 0xFE; ++first) {
        for (int second = 0xA1; second <= 0xFE; ++second) {
            for (const std::string& code :
                 {std::string{static_cast<char>(first), static_cast<char>(second)},
                  std::string{'\x8F', static_cast<char>(first), static_cast<char>(second)}}) {
                const std::optional<std::string> standard = Iconv("UTF-8", "EUC-JP", code);
                // Where plain EUC-JP refuses a code, glibc's EUC-JP-MS reading becomes the
                // expectation instead.
                const std::optional<std::string> expected =
                    standard ? standard : Iconv("UTF-8", "EUC-JP-MS", code);
                const std::optional<std::string> ours = Decoded(code, TTextEncoding::EucJp);
                // The size in the message tells a two-byte code from a three-byte one.
                ASSERT_EQ(ours, expected) << std::hex << first << second << " " << code.size();
                codes += ours ? 1 : 0;
            }
        }
        const std::string kana{'\x8E', static_cast<char>(first)};
        EXPECT_EQ(Decoded(kana, TTextEncoding::EucJp), Iconv("UTF-8", "EUC-JP", kana));
    }
    // Only a lower bound here, unlike the exact Shift-JIS counts.
    EXPECT_GT(codes, 15000);
    // JIS's own wave dash, and NEC's circled one.
    EXPECT_EQ(Decoded("\xA1\xC1", TTextEncoding::EucJp), Utf8Of(0x301C));
    EXPECT_EQ(Decoded("\xAD\xA1", TTextEncoding::EucJp), Utf8Of(0x2460));
}

// Both ends of both surrogate ranges and the units just outside them, in every pair and alone, in
// both byte orders and in pieces of one, three and 64 bytes: read as glibc's iconv reads them.
TEST(Utf16, SurrogatesAtTheEndsOfTheirRangesDecodeAsGlibcDecodesThem) {
    // 0x0041, 0xD7FF and 0xE000 sit outside the surrogates. The rest are the first two and the
    // last two units of the high range and of the low range.
    const std::uint16_t units[] = {0x0041, 0xD7FF, 0xD800, 0xD801, 0xDBFE, 0xDBFF,
                                   0xDC00, 0xDC01, 0xDFFE, 0xDFFF, 0xE000};
    for (const bool little : {true, false}) {
        const auto bytes = [&](std::initializer_list<std::uint16_t> text) {
            std::string written;
            for (const std::uint16_t unit : text) {
                const char high = static_cast<char>(unit >> 8);
                const char low = static_cast<char>(unit & 0xFF);
                // Little endian puts the low byte first.
                written += little ? std::string{low, high} : std::string{high, low};
            }
            return written;
        };
        const TTextEncoding from = little ? TTextEncoding::Utf16Le : TTextEncoding::Utf16Be;
        const char* const name = little ? "UTF-16LE" : "UTF-16BE";
        // Refuses on a fault, so a reading with a fault is none, matching how Iconv reports
        // glibc's refusals.
        const auto read = [&](const std::string& text, std::size_t piece) {
            const TTranscoded result =
                Transcode(text, from, TCharacterSet::Utf8, TByteOrderMark::Keep, false, piece);
            return result.Report.Faults == 0 ? std::optional(result.Text) : std::nullopt;
        };
        for (const std::uint16_t first : units) {
            // A piece of one byte cuts every unit in half, and a piece of three cuts the second
            // unit, so a pair always stands across a piece boundary. A piece of 64 holds the whole
            // text.
            for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
                const std::string alone = bytes({first});
                EXPECT_EQ(read(alone, piece), Iconv("UTF-8", name, alone))
                    << name << std::hex << " " << first;
                for (const std::uint16_t second : units) {
                    // The 11 units give 121 ordered pairs for each byte order and piece size.
                    const std::string pair = bytes({first, second});
                    EXPECT_EQ(read(pair, piece), Iconv("UTF-8", name, pair))
                        << name << std::hex << " " << first << " " << second;
                }
            }
        }
        // The corners themselves, so that glibc and the transcoder cannot agree on a wrong reading.
        EXPECT_EQ(read(bytes({0xD800, 0xDC00}), 64), Utf8Of(0x10000));
        // The code point is 0x10000, plus the high unit's offset from 0xD800 shifted left by ten,
        // plus the low unit's offset from 0xDC00. Here 0xD801 and 0xDC00 give 0x10000 + 0x400 =
        // 0x10400.
        EXPECT_EQ(read(bytes({0xD801, 0xDC00}), 64), Utf8Of(0x10400));
        EXPECT_EQ(read(bytes({0xD800, 0xDFFF}), 64), Utf8Of(0x103FF));
        EXPECT_EQ(read(bytes({0xDBFF, 0xDC00}), 64), Utf8Of(0x10FC00));
        // 0xDBFF and 0xDFFF give 0x10000 + 0xFFC00 + 0x3FF, which is the last code point,
        // 0x10FFFF.
        EXPECT_EQ(read(bytes({0xDBFF, 0xDFFF}), 64), Utf8Of(0x10FFFF));
    }
}

// One row of the table-driven test below: the input, the conversion settings, and what must come
// out.
struct TTextCase {
    const char* Name;
    std::string Input;
    TTextEncoding From;
    TCharacterSet To;
    TByteOrderMark Mark;
    bool Replace;
    // Compared only when faults are replaced or when none occur.
    std::string Output;
    std::int64_t Faults = 0;
    // Where the first fault stands, as a line then a column, both counted from one; a mark takes
    // no column. In AMarkIsNoColumn the bad byte follows one character, so it stands at {1, 2}.
    TTextPlace Place = {};
    // The kind of the first fault. A character with no form in the target set is NoForm.
    TTranscodingFault Fault = TTranscodingFault::NoCharacter;
};

class TranscoderTextTest : public ::testing::TestWithParam<TTextCase> {};

// Runs each case at several piece sizes. A piece of the input's size plus one feeds the whole
// input in a single Look call.
TEST_P(TranscoderTextTest, WritesTheTextAndTellsItsFaults) {
    const TTextCase& c = GetParam();
    // Every piece size gives the same: a character may stand across any two pieces.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, c.Input.size() + 1}) {
        const TTranscoded result = Transcode(c.Input, c.From, c.To, c.Mark, c.Replace, piece);
        // When faults are refused, the written text is compared with itself, so only the report is
        // checked.
        const std::string expected =
            c.Replace || c.Faults == 0 ? c.Output : result.Text;  // refused: only the report
        EXPECT_EQ(result.Text, expected) << piece;
        EXPECT_EQ(result.Report.Faults, c.Faults) << piece;
        // Only the first fault's place and kind are kept. EveryFaultCounted counts four faults
        // over three lines yet expects {1, 1}.
        if (c.Faults > 0) {
            EXPECT_EQ(result.Report.FirstPlace, c.Place) << piece;
            EXPECT_EQ(result.Report.FirstFault, c.Fault) << piece;
        }
    }
}

using enum TTextEncoding;
// Short names so that the rows below stay compact.
constexpr TCharacterSet ToUtf8 = TCharacterSet::Utf8;
constexpr TCharacterSet ToShiftJis = TCharacterSet::ShiftJis;
constexpr TByteOrderMark Keep = TByteOrderMark::Keep;
constexpr TByteOrderMark Add = TByteOrderMark::Add;
constexpr TByteOrderMark Remove = TByteOrderMark::Remove;
const std::string Mark = "\xEF\xBB\xBF";

// These rows show that Keep carries a mark into UTF-8, even from UTF-16, but never into Shift-JIS.
// Remove drops the mark, and Add writes one where the input had none.
INSTANTIATE_TEST_SUITE_P(
    Texts, TranscoderTextTest,
    ::testing::Values(
        TTextCase{"HalfWidthKanaStayHalfWidth", "\xB6\xC0\xB6\xC5 \x82\xA0", ShiftJis, ToUtf8, Keep,
                  false, "\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85 \xE3\x81\x82"},
        TTextCase{"LineBreaksAndAsciiAsTheyAre", "a\r\nb\rc\n\x1B", ShiftJis, ToUtf8, Keep, false,
                  "a\r\nb\rc\n\x1B"},
        TTextCase{"ShiftJisToShiftJisKeepsEveryCode", "\xED\x40\xFA\x5C", ShiftJis, ToShiftJis,
                  Keep, false, "\xED\x40\xFA\x5C"},
        TTextCase{"AMarkKept", Mark + "a", Utf8, ToUtf8, Keep, false, Mark + "a"},
        TTextCase{"AMarkRemoved", Mark + "a", Utf8, ToUtf8, Remove, false, "a"},
        TTextCase{"AMarkAdded", "a", ShiftJis, ToUtf8, Add, false, Mark + "a"},
        TTextCase{"NoMarkFromShiftJis", "a", ShiftJis, ToUtf8, Keep, false, "a"},
        TTextCase{"NoMarkIntoShiftJis", Mark + "\xE3\x81\x82", Utf8, ToShiftJis, Keep, false,
                  "\x82\xA0"},
        TTextCase{"Utf16LittleEndianKeepsItsMarkInUtf8",
                  std::string("\xFF\xFE\x42\x30\n\0\x3D\xD8\x00\xDE", 10), Utf16Le, ToUtf8, Keep,
                  false, Mark + "\xE3\x81\x82\n\xF0\x9F\x98\x80"},
        TTextCase{"Utf16BigEndianWithoutItsMark", std::string("\xFE\xFF\x30\x42\0\r", 6), Utf16Be,
                  ToUtf8, Remove, false, "\xE3\x81\x82\r"},
        TTextCase{"Utf16EndsAtItsCtrlZ",
                  std::string("\xFF\xFE"
                              "a\0\x1A\0b\0",
                              8),
                  Utf16Le, ToUtf8, Remove, false, "a"},
        TTextCase{"AStrayByteOnTheSecondLine",
                  "ab\r\nc\x82\xA0\x85\x40",
                  ShiftJis,
                  ToUtf8,
                  Keep,
                  false,
                  "",
                  1,
                  {2, 3}},
        TTextCase{"EveryFaultCounted",
                  "\x80\n\xA0\xFD\n\x81",
                  ShiftJis,
                  ToUtf8,
                  Keep,
                  true,
                  "\xEF\xBF\xBD\n\xEF\xBF\xBD\xEF\xBF\xBD\n\xEF\xBF\xBD",
                  4,
                  {1, 1}},
        TTextCase{
            "AMarkIsNoColumn", Mark + "\xE3\x81\x82\xFF", Utf8, ToUtf8, Keep, false, "", 1, {1, 2}},
        TTextCase{"ALeadByteBeforeALineBreak",
                  "x\x81\ny",
                  ShiftJis,
                  ToUtf8,
                  Keep,
                  true,
                  "x\xEF\xBF\xBD\ny",
                  1,
                  {1, 2}},
        TTextCase{"ACharacterWithNoShiftJisForm",
                  "\xE3\x81\x82\n\xE4\xB8\x82\xE2\x82\xAC",
                  Utf8,
                  ToShiftJis,
                  Keep,
                  true,
                  "\x82\xA0\n\x81\xAC\x81\xAC",
                  2,
                  {2, 1},
                  TTranscodingFault::NoForm},
        // One replacement for the part of a character that broke off, as Python's decoder.
        TTextCase{"ABrokenUtf8CharacterIsOneFault",
                  "\xE3\x81"
                  "a\xF0\x9F\x98",
                  Utf8,
                  ToUtf8,
                  Keep,
                  true,
                  "\xEF\xBF\xBD"
                  "a\xEF\xBF\xBD",
                  2,
                  {1, 1}},
        TTextCase{"AnUnmappedEucPairIsOneFault",
                  "\xA4\xA2\xA9\xA1",
                  EucJp,
                  ToShiftJis,
                  Keep,
                  true,
                  "\x82\xA0\x81\xAC",
                  1,
                  {1, 2}},
        TTextCase{"ALoneLowSurrogate",
                  std::string("\xFF\xFE\x00\xDC"
                              "a\0",
                              6),
                  Utf16Le,
                  ToUtf8,
                  Remove,
                  true,
                  "\xEF\xBF\xBD"
                  "a",
                  1,
                  {1, 1}}),
    testing::TCaseName());

// A paragraph of Japanese prose, as people write it: kanji, both kana, punctuation, a number.
const std::string Prose =
    "\xE6\x98\xA8\xE6\x97\xA5\xE3\x81\xAF\xE9\x9B\xA8\xE3\x81\x8C\xE9\x99\x8D\xE3\x81\xA3\xE3\x81"
    "\xA6\xE3\x81\x84\xE3\x81\x9F\xE3\x81\x8C\xE3\x80\x81\xE4\xBB\x8A\xE6\x9C\x9D\xE3\x81\xAF\xE3"
    "\x82\x88\xE3\x81\x8F\xE6\x99\xB4\xE3\x82\x8C\xE3\x81\x9F\xE3\x80\x82\xE9\xA7\x85\xE3\x81\xBE"
    "\xE3\x81\xA7\xE6\xAD\xA9\xE3\x81\x84\xE3\x81\xA6\xE3\x80\x81\xE3\x82\xB3\xE3\x83\xBC\xE3\x83"
    "\x92\xE3\x83\xBC\xE3\x82\x92\xE4\xBA\x8C\xE6\x9D\xAF\xE9\xA3\xB2\xE3\x82\x93\xE3\x81\xA0\xE3"
    "\x80\x82\xE4\xBC\x9A\xE8\xAD\xB0\xE3\x81\xAF\x31\x30\xE6\x99\x82\xE3\x81\x8B\xE3\x82\x89\xE3"
    "\x81\xA7\xE3\x80\x81\xE8\xB3\x87\xE6\x96\x99\xE3\x81\xAF\xE3\x81\xBE\xE3\x81\xA0\xE5\xB1\x8A"
    "\xE3\x81\x84\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xAA\xE3\x81\x84\xE3\x80\x82\r\n";

// Feeds the whole text in one Look call, then calls Finish, and only after that reads the Choice.
TTextEncoding Guessed(const std::string& text) {
    TEncodingGuess guess(false);
    guess.Look(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    guess.Finish();
    return guess.Choice();
}

// Makes each encoding's text with glibc from the prose, cut at 6 bytes, at 30 bytes and whole.
TEST(EncodingGuess, TellsJapaneseProseInEachEncoding) {
    for (const auto& [encoding, name] :
         std::vector<std::pair<TTextEncoding, const char*>>{{TTextEncoding::Utf8, "UTF-8"},
                                                            {TTextEncoding::ShiftJis, "CP932"},
                                                            {TTextEncoding::EucJp, "EUC-JP"}}) {
        for (const std::size_t length : {std::size_t{6}, std::size_t{30}, Prose.size()}) {
            const std::string part = Prose.substr(0, length);
            const std::optional<std::string> text = Iconv(name, "UTF-8", part);
            // If a cut splits a character, glibc refuses the text and the assertion stops the test
            // there.
            ASSERT_TRUE(text) << name;
            EXPECT_EQ(Guessed(*text), encoding) << name << " " << length;
        }
    }
    // The literal is split because a hex escape takes in every hex digit after it, and "a" is a
    // hex digit.
    EXPECT_EQ(Guessed("\xFF\xFE"
                      "a"),
              TTextEncoding::Utf16Le);
    // A UTF-16 mark alone is enough to decide.
    EXPECT_EQ(Guessed("\xFE\xFF"), TTextEncoding::Utf16Be);
    // A text that no encoding reads whole: the reading that goes furthest, in the order UTF-8,
    // Shift-JIS, EUC-JP on a tie.
    EXPECT_EQ(Guessed(*Iconv("CP932", "UTF-8", Prose) + "\xFF"), TTextEncoding::ShiftJis);
    // A single byte that no encoding reads leaves all three tied, and UTF-8 comes first in the tie
    // order.
    EXPECT_EQ(Guessed("\xFF"), TTextEncoding::Utf8);
    // These short texts are read to different lengths by each encoding, so Shift-JIS wins once and
    // EUC-JP wins once.
    EXPECT_EQ(Guessed("\xE0\xA1\xFF"), TTextEncoding::ShiftJis);
    EXPECT_EQ(Guessed("\xE0\xFD\xFF"), TTextEncoding::EucJp);
}

}  // namespace
}  // namespace kalvento
