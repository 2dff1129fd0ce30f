// kalvento-cli writing another encoding: the bytes Python's codecs give, the fold by the written
// encoding's characters, the byte-order marks by choice, and texts that cannot be written
// without a loss refused where they are, with nothing written for them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/file/FileDescriptor.h"
#include "tests/cli/CliRun.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConvertWhole.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::ConvertWholeCharacters;
using testing::FolderEntries;
using testing::ReadBytes;
using testing::RunCli;
using testing::TLanguage;
using testing::TProgramResult;
using testing::TTempDir;

// A Shift-JIS text with CR LF of lines from empty to several hundred bytes: hiragana, katakana,
// kanji of both levels, half-width katakana, NEC's row 13, ASCII and the characters whose
// Windows reading is not JIS's (0x5C, 0x8160, 0x815F, 0x817C). It leaves out the IBM rows,
// which Python's encoder writes as their NEC-selected twins where glibc and Windows do not.
std::string ShiftJisText(std::size_t lines) {
    std::string text;
    std::minstd_rand sequence;  // the same text on every machine
    const auto next = [&](std::uint32_t range) {
        return static_cast<std::uint32_t>(sequence() % range);
    };
    for (std::size_t line = 0; line < lines; ++line) {
        const std::uint32_t length = next(8) == 0 ? 200 + next(300) : next(60);
        for (std::uint32_t i = 0; i < length; ++i) {
            const std::uint32_t kind = next(10);
            if (kind < 3) {
                text += "\x82";
                text += static_cast<char>(0x9F + next(83));  // hiragana
            } else if (kind < 5) {
                text += static_cast<char>(0x88 + next(0x10));  // kanji, level 1
                text += static_cast<char>(0x9F + next(0x5E));
            } else if (kind == 5) {
                text += static_cast<char>(0xE0 + next(0x0A));  // kanji, level 2
                text += static_cast<char>(0x40 + next(0x3F));
            } else if (kind == 6) {
                text += static_cast<char>(0xA1 + next(63));  // half-width katakana
            } else if (kind == 7) {
                const char* const special[] = {"\x81\x60", "\x81\x5F", "\x81\x7C", "\x87\x40",
                                               "\x87\x90", "\\",       "~",        "\x83\x41"};
                text += special[next(8)];
            } else {
                text += static_cast<char>('a' + next(26));
            }
        }
        text += "\r\n";
    }
    return text;
}

// What Python writes of the file in the other encoding, line breaks as given.
std::string Python(const TTempDir& dir, const std::string& input, const char* from, const char* to,
                   const char* newline) {
    const std::string command = std::string(KALVENTO_PYTHON) + " -c \"open('" +
                                dir.Path("python.txt") + "', 'w', encoding='" + to +
                                "', newline='" + newline + "').write(open('" + dir.Path(input) +
                                "', encoding='" + from + "').read())\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadBytes(dir.Path("python.txt"));
}

TEST(CliEncoding, ShiftJisBecomesTheUtf8ThatPythonWritesAndBack) {
    const TTempDir dir;
    dir.Write("in.txt", ShiftJisText(3000));
    const std::string utf8 = Python(dir, "in.txt", "cp932", "utf-8", "\\n");
    ASSERT_GT(utf8.size(), 100000u);
    const TProgramResult run = RunCli(
        dir, {"-q", "-t", "unix", "--to-encoding=utf-8", "in.txt", "out.txt"}, TLanguage::English);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")),
              ConvertWholeCharacters(utf8, TLineBreakStyle::Unix, TCharacterSet::Utf8));

    // And back: the unfolded UTF-8 into Shift-JIS with CR LF.
    dir.Write("utf8.txt", utf8);
    const std::string shiftJis = Python(dir, "utf8.txt", "utf-8", "cp932", "\\r\\n");
    const TProgramResult back =
        RunCli(dir, {"-q", "--to-encoding=shift_jis", "utf8.txt", "back.txt"}, TLanguage::English);
    EXPECT_EQ(back.Status, 0) << back.Err;
    EXPECT_EQ(ReadBytes(dir.Path("back.txt")),
              ConvertWholeCharacters(shiftJis, TLineBreakStyle::MsDos, TCharacterSet::ShiftJis));
}

// One run, and what the output holds.
struct TWrittenCase {
    const char* Name;
    friend void PrintTo(const TWrittenCase& c, std::ostream* out) { *out << c.Name; }
    std::string Input;
    std::vector<std::string> Options;
    std::string Output;
};

class CliWrittenTest : public ::testing::TestWithParam<TWrittenCase> {};

TEST_P(CliWrittenTest, WritesWhatTheCaseSays) {
    const TWrittenCase& c = GetParam();
    const TTempDir dir;
    dir.Write("in.txt", c.Input);
    std::vector<std::string> arguments = {"-q", "-t", "unix"};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    arguments.insert(arguments.end(), {"in.txt", "out.txt"});
    const TProgramResult run = RunCli(dir, arguments, TLanguage::English);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), c.Output);
}

const std::string A77(77, 'a');
const std::string Mark = "\xEF\xBB\xBF";
const std::string Hiragana = "\xE3\x81\x82";  // あ, 0x82A0 in Shift-JIS

INSTANTIATE_TEST_SUITE_P(
    Cases, CliWrittenTest,
    ::testing::Values(
        // The fold counts the bytes written: あ takes three in UTF-8, two in Shift-JIS.
        TWrittenCase{"ThreeByteCharacterEndsAtByte80",
                     A77 + "\x82\xA0\r\n",
                     {"--to-encoding=utf-8"},
                     A77 + Hiragana + "\n"},
        TWrittenCase{"ThreeByteCharacterWouldEndAtByte81",
                     A77 + "a\x82\xA0\r\n",
                     {"--to-encoding=utf-8"},
                     A77 + "a\n" + Hiragana + "\n"},
        TWrittenCase{"ThreeByteCharacterWouldEndAtByte82",
                     A77 + "aa\x82\xA0\r\n",
                     {"--to-encoding=utf-8"},
                     A77 + "aa\n" + Hiragana + "\n"},
        TWrittenCase{"TwoBytesInShiftJisStillFit",
                     A77 + "a" + Hiragana + "\n",
                     {"--to-encoding=shift_jis"},
                     A77 + "a\x82\xA0\n"},
        TWrittenCase{"ColumnsCountColumns",
                     A77 + "aa\x82\xA0\r\n",
                     {"--columns", "--to-encoding=utf-8"},
                     A77 + "aa\n" + Hiragana + "\n"},
        TWrittenCase{"ColumnsFitAWideCharacterAtColumn80",
                     A77 + "a\x82\xA0\r\n",
                     {"--columns", "--to-encoding=utf-8"},
                     A77 + "a" + Hiragana + "\n"},
        TWrittenCase{"AUtf8MarkKept", Mark + "x\r\n", {"--to-encoding=utf-8"}, Mark + "x\n"},
        TWrittenCase{
            "AUtf8MarkRemoved", Mark + "x\r\n", {"--to-encoding=utf-8", "--bom=remove"}, "x\n"},
        TWrittenCase{"AMarkAddedToShiftJis",
                     "\x82\xA0\r\n",
                     {"--to-encoding=utf-8", "--bom=add"},
                     Mark + Hiragana + "\n"},
        TWrittenCase{
            "NoMarkFromShiftJis", "\x82\xA0\r\n", {"--to-encoding=utf-8"}, Hiragana + "\n"},
        TWrittenCase{"NoMarkIntoShiftJis",
                     Mark + Hiragana + "\n",
                     {"--to-encoding=shift_jis"},
                     "\x82\xA0\n"},
        TWrittenCase{"Utf16LittleEndian",
                     std::string("\xFF\xFE\x42\x30\r\0\n\0", 8),
                     {"--to-encoding=utf-8", "--bom=remove"},
                     Hiragana + "\n"},
        TWrittenCase{"Utf16BigEndianIntoShiftJis",
                     std::string("\xFE\xFF\x30\x42\0\n", 6),
                     {"--to-encoding=shift_jis"},
                     "\x82\xA0\n"},
        // The byte 0x1A of a UTF-16 character is no Ctrl+Z: U+4E1A.
        TWrittenCase{"Utf16CharacterWithTheByte1A",
                     std::string("\xFF\xFE\x1A\x4E\n\0", 6),
                     {"--to-encoding=utf-8", "--bom=remove"},
                     "\xE4\xB8\x9A\n"},
        TWrittenCase{
            "EucJp", "\xA4\xA2\x8E\xB1\r\n", {"--to-encoding=utf-8"}, Hiragana + "\xEF\xBD\xB1\n"},
        // Read as Shift-JIS and as EUC-JP alike, a text goes to the reading with fewer unusual
        // characters (level-2 kanji, half-width katakana), Shift-JIS on a tie: E0 A1 is a
        // level-2 kanji in both, and D0 C0 two half-width katakana against one kanji.
        TWrittenCase{"ATieOfUnusualCharactersGoesToShiftJis",
                     "\xE0\xA1\xE0\xA1\r\n",
                     {"--to-encoding=utf-8"},
                     "\xE7\x88\x8D\xE7\x88\x8D\n"},
        TWrittenCase{"OneUnusualCharacterFewerGoesToEucJp",
                     "\xD0\xC0\r\n",
                     {"--to-encoding=utf-8"},
                     "\xE4\xBB\x9E\n"},
        TWrittenCase{"OneUnusualCharacterMoreStaysShiftJis",
                     "\x8E\xB1\xE0\xA1\r\n",
                     {"--to-encoding=utf-8"},
                     "\xE7\xAB\xBA\xE7\x88\x8D\n"},
        TWrittenCase{"EucJpNamed",
                     "\xA4\xA2\r\n",
                     {"-e", "euc-jp", "--to-encoding=shift_jis"},
                     "\x82\xA0\n"},
        TWrittenCase{"ReplacedInUtf8",
                     "a\x85\x40\x82\xA0\r\n",
                     {"--to-encoding=utf-8", "--replace", "-e", "cp932"},
                     "a\xEF\xBF\xBD" + Hiragana + "\n"},
        TWrittenCase{"ReplacedInShiftJis",
                     "a\xE2\x82\xAC\n",
                     {"--to-encoding=shift_jis", "--replace"},
                     "a\x81\xAC\n"},
        // The other choices of a conversion hold for the text as it is written.
        TWrittenCase{"FinalLineBreakAdded",
                     "\x82\xA0\r\nb",
                     {"--to-encoding=utf-8", "--add-eol"},
                     Hiragana + "\nb\n"},
        TWrittenCase{"WidthOfTheUserInWrittenBytes",
                     "\x82\xA0\x82\xA0\r\n",
                     {"--to-encoding=utf-8", "-W", "3"},
                     Hiragana + "\n" + Hiragana + "\n"},
        // Each file's own line break, counted in the text as written: UTF-16's CR is two bytes.
        TWrittenCase{"OwnLineBreakOfAUtf16Text",
                     std::string("\xFF\xFE"
                                 "a\0\r\0\n\0"
                                 "b\0\r\0\n\0"
                                 "c\0\n\0",
                                 18),
                     {"--to-encoding=utf-8", "--bom=remove", "-t", "auto"},
                     "a\r\nb\r\nc\r\n"}),
    testing::TCaseName());

// In place, a text that is to be written in another encoding changes even where its line breaks
// and lines would not.
TEST(CliEncoding, InPlaceWritesAnotherEncodingOfAnUnchangedText) {
    const TTempDir dir;
    dir.Write("a.txt", "\x82\xA0\n");
    const TProgramResult run =
        RunCli(dir, {"-i", "-t", "unix", "--to-encoding=utf-8", "a.txt"}, TLanguage::English);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadBytes(dir.Path("a.txt")), Hiragana + "\n");
    // A text in the encoding asked already is left as it is, but for a byte of no character.
    dir.Write("utf8.txt", "plain\n");
    const TProgramResult same =
        RunCli(dir, {"-i", "-t", "unix", "--to-encoding=utf-8", "utf8.txt"}, TLanguage::English);
    EXPECT_EQ(same.Status, 0) << same.Err;
    EXPECT_NE(same.Err.find("0 of 1 file converted, 1 unchanged"), std::string::npos) << same.Err;
    dir.Write("stray.txt", "x\xFF\n");
    const TProgramResult stray =
        RunCli(dir, {"-i", "-t", "unix", "-e", "utf-8", "--to-encoding=utf-8", "stray.txt"},
               TLanguage::English);
    EXPECT_EQ(stray.Status, 1) << stray.Err;
    EXPECT_NE(stray.Err.find("stray.txt:1:2: a byte of no UTF-8 character"), std::string::npos)
        << stray.Err;
    EXPECT_EQ(ReadBytes(dir.Path("stray.txt")), "x\xFF\n");
}

// A text of Shift-JIS beyond several blocks of 64 KiB with one byte of no character near its end.
std::string LateStrayByte() {
    std::string text = ShiftJisText(3000);
    text.insert(text.size() - 2, "\xFF");
    return text;
}

// The place of the stray byte: the last line, behind all of its characters.
std::string PlaceOfLateStrayByte(const TTempDir& dir, const std::string& text) {
    dir.Write("clean.txt", text.substr(0, text.size() - 3) + "\r\n");
    const std::string utf8 = Python(dir, "clean.txt", "cp932", "utf-8", "\\n");
    std::size_t lines = 0;
    for (const char c : utf8) {
        lines += c == '\n' ? 1 : 0;
    }
    const std::size_t lineStart = utf8.rfind('\n', utf8.size() - 2) + 1;
    std::size_t characters = 0;
    for (std::size_t i = lineStart; i + 1 < utf8.size(); ++i) {
        characters += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 ? 1 : 0;
    }
    return "in.txt:" + std::to_string(lines) + ":" + std::to_string(characters + 1) + ": ";
}

TEST(CliEncoding, AStrayByteLateLeavesNoOutputBehind) {
    const TTempDir dir;
    const std::string text = LateStrayByte();
    dir.Write("in.txt", text);
    const std::string place = PlaceOfLateStrayByte(dir, text);
    std::filesystem::remove(dir.Path("python.txt"));
    std::filesystem::remove(dir.Path("clean.txt"));
    const TProgramResult run = RunCli(
        dir, {"-e", "cp932", "--to-encoding=utf-8", "in.txt", "out.txt"}, TLanguage::English);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "kalvento-cli: " + place +
                           "a byte of no Shift-JIS character here; 1 place in all cannot be "
                           "converted; out.txt is not written (--replace writes U+FFFD)\n");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"in.txt"});

    // An OUTPUT that was there keeps its bytes; the input converted in place keeps its own.
    dir.Write("out.txt", "before");
    EXPECT_EQ(RunCli(dir, {"-y", "--to-encoding=utf-8", "in.txt", "out.txt"}).Status, 1);
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), "before");
    const TProgramResult inPlace =
        RunCli(dir, {"-i", "--to-encoding=utf-8", "in.txt"}, TLanguage::English);
    EXPECT_EQ(inPlace.Status, 1);
    EXPECT_NE(inPlace.Err.find(place), std::string::npos) << inPlace.Err;
    EXPECT_NE(inPlace.Err.find("left as it was"), std::string::npos) << inPlace.Err;
    EXPECT_EQ(ReadBytes(dir.Path("in.txt")), text);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"in.txt", "out.txt"}));
}

TEST(CliEncoding, AFilterFromAPipeEndsBeforeTheFirstFault) {
    const TTempDir dir;
    const std::string text = "abc\r\n" + Hiragana + "\xE3\x81\x84\xE2\x82\xAC\r\nmore\r\n";
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(ends[1]);
    const TFileDescriptor input(ends[0]);
    const TProgramResult run =
        RunCli(dir, {"-t", "unix", "--to-encoding=shift_jis"}, TLanguage::English, input.Get());
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "abc\n\x82\xA0\x82\xA2");
    EXPECT_EQ(run.Err,
              "kalvento-cli: standard input:2:3: a character with no Shift-JIS form here; 1 "
              "place in all cannot be converted; the output ends before it (--replace writes "
              "0x81AC, the geta mark)\n");
}

TEST(CliEncoding, ChecksNameTheFilesNotYetInTheEncoding) {
    const TTempDir dir;
    dir.Write("sjis.txt", "\x82\xA0\n");
    dir.Write("utf8.txt", Hiragana + "\n");
    dir.Write("ascii.txt", "plain\n");
    dir.Write("marked.txt", Mark + "x\n");
    dir.Write("utf16.txt", std::string("\xFF\xFE"
                                       "a\0\n\0",
                                       6));
    dir.Write("euc.txt", "\xA4\xA2\xA4\xA4\n");
    const std::vector<std::string> files = {"sjis.txt",   "utf8.txt",  "ascii.txt",
                                            "marked.txt", "utf16.txt", "euc.txt"};
    std::vector<std::string> check = {"-c", "-t", "unix", "--to-encoding=utf-8"};
    check.insert(check.end(), files.begin(), files.end());
    const TProgramResult run = RunCli(dir, check, TLanguage::English);
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Out, "sjis.txt\nutf16.txt\neuc.txt\n");
    check.insert(check.begin() + 4, "--bom=remove");
    EXPECT_EQ(RunCli(dir, check, TLanguage::English).Out,
              "sjis.txt\nmarked.txt\nutf16.txt\neuc.txt\n");

    std::vector<std::string> info = {"-I"};
    info.insert(info.end(), files.begin(), files.end());
    const TProgramResult counted = RunCli(dir, info, TLanguage::English);
    EXPECT_EQ(counted.Status, 0) << counted.Err;
    for (const char* line :
         {"sjis.txt crlf=0 lf=1 cr=0 lines=1 longest=2 over80=0 encoding=shift_jis\n",
          "ascii.txt crlf=0 lf=1 cr=0 lines=1 longest=5 over80=0 encoding=ascii\n",
          "marked.txt crlf=0 lf=1 cr=0 lines=1 longest=4 over80=0 encoding=utf-8 bom=utf-8\n",
          " encoding=utf-16le bom=utf-16le\n",
          "euc.txt crlf=0 lf=1 cr=0 lines=1 longest=4 "
          "over80=0 encoding=euc-jp\n"}) {
        EXPECT_NE(counted.Out.find(line), std::string::npos) << line << counted.Out;
    }
}

TEST(CliEncoding, OptionsThatNeedEachOtherAreBadUsage) {
    const TTempDir dir;
    dir.Write("a.txt", "a\n");
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--bom=add", "--to-encoding=shift_jis", "a.txt"},
                                               {"-e", "euc-jp", "a.txt"},
                                               {"--replace", "a.txt"},
                                               {"--bom=remove", "a.txt"},
                                               {"--to-encoding=euc-jp", "a.txt"},
                                               {"--bom=maybe", "--to-encoding=utf-8", "a.txt"}}) {
        const TProgramResult run = RunCli(dir, arguments, TLanguage::English);
        EXPECT_EQ(run.Status, 64) << arguments[0] << run.Err;
    }
}

}  // namespace
}  // namespace kalvento
