// --info and --check on real files: the project's own texts in UTF-8, the help file in Shift-JIS,
// and a file in shape for each convention. The counts must be those made the plain way, byte by
// byte; the verdict must be what converting the file and comparing the bytes says.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "core/convert/LineBreakCounts.h"
#include "core/kernels/Kernels.h"
#include "tests/cli/CliRun.h"
#include "tests/support/CharacterOracle.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ConvertWhole.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::ReadBytes;
using testing::RunCli;
using testing::TLanguage;
using testing::TProgramResult;
using testing::TTempDir;

std::string ShiftJisOf(const std::string& utf8) {
    const iconv_t converter = ::iconv_open("SHIFT_JIS", "UTF-8");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
    std::string out(utf8.size() * 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    // What Shift-JIS lacks (a few signs) is left out; the text stays a real Japanese text.
    while (inLeft > 0 &&
           ::iconv(converter, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
        ++in;
        --inLeft;
    }
    ::iconv_close(converter);
    out.resize(out.size() - outLeft);
    return out;
}

// The line --info prints for a text: its counts, then what the text is, up to its first Ctrl+Z.
std::string X(std::size_t count) {
    return std::string(count, 'x');
}

std::string InfoLine(const std::string& name, const std::string& bytes, const TLineBreakCounts& c,
                     bool split) {
    const testing::TOracleEncoding found =
        testing::OracleEncoding(bytes.substr(0, bytes.find('\x1A')));
    std::string line = name + " crlf=" + std::to_string(c.CrLf) + " lf=" + std::to_string(c.Lf) +
                       " cr=" + std::to_string(c.Cr) + " lines=" + std::to_string(c.Lines) +
                       " longest=" + std::to_string(c.Longest) +
                       " over80=" + std::to_string(c.OverWidth);
    if (c.EndMarkAt) {
        line += " eof=" + std::to_string(*c.EndMarkAt);
    }
    if (split) {
        line += " split=" + std::to_string(c.Split);
    }
    line += std::string(" encoding=") + (found.Ascii                  ? "ascii"
                                         : found.InvalidUtf8 == 0     ? "utf-8"
                                         : found.InvalidShiftJis == 0 ? "shift_jis"
                                                                      : "unknown");
    return line + (found.Utf8Mark ? " bom=utf-8\n" : "\n");
}

class CliInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string source = KALVENTO_SOURCE_DIR;
        Files = {
            {"readme.md", ReadBytes(source + "/README.md"), false},
            {"help-utf8.txt", ReadBytes(source + "/app/kalvento.txt.in"), false},
            {"ja.po", ReadBytes(source + "/cli/po/ja.po"), false},
            {"help-sjis.txt", ShiftJisOf(ReadBytes(source + "/app/kalvento.txt.in")), true},
            {"dos.txt", "in shape\r\nfor MS-DOS\r\n", false},
            {"unix.txt", "in shape\nfor UNIX\n\n", false},
            {"mac.txt", "in shape\rfor Macintosh\r", false},
            {"endmark.txt",
             "short\r\nthen Ctrl+Z\x1A"
             "and more\r\n",
             false},
            // The Ctrl+Z in the first block read, a byte of no character in the second: the
            // text ends before that byte.
            {"endmark-block.txt", "a\x1A" + std::string(65534, 'b') + "\xFF", false},
        };
        for (const TFile& file : Files) {
            Dir.Write(file.Name, file.Bytes);
        }
    }

    struct TFile {
        std::string Name;
        std::string Bytes;
        bool ShiftJis;
    };
    TTempDir Dir;
    std::vector<TFile> Files;
};

TEST_F(CliInfoTest, CountsAreThoseMadeByteByByte) {
    std::vector<std::string> names;
    std::string expected;
    std::string expectedWhole;
    for (const TFile& file : Files) {
        names.push_back(file.Name);
        expected +=
            InfoLine(file.Name, file.Bytes, testing::OracleCounts(file.Bytes, std::nullopt), false);
    }
    std::vector<std::string> arguments = {"--info"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    const TProgramResult info = RunCli(Dir, arguments, TLanguage::English);
    EXPECT_EQ(info.Status, 0) << info.Err;
    EXPECT_EQ(info.Out, expected);

    // With whole characters, each file in its own encoding: the splits a byte fold would make.
    for (const TFile& file : Files) {
        const TCharacterSet characters =
            file.ShiftJis ? TCharacterSet::ShiftJis : TCharacterSet::Utf8;
        const TProgramResult whole =
            RunCli(Dir, {"-Iw", "-e", file.ShiftJis ? "cp932" : "utf-8", file.Name});
        EXPECT_EQ(whole.Out, InfoLine(file.Name, file.Bytes,
                                      testing::OracleCounts(file.Bytes, characters), true));
    }
}

// Without --encoding, each file is folded and counted by what it is: UTF-8 where it is valid, else
// Shift-JIS, else the locale's (UTF-8 here), with a warning that counts the bytes of no character.
// --columns folds and measures UTF-8 lines in terminal columns.
TEST_F(CliInfoTest, WholeCharactersOfEachFilesOwnEncoding) {
    Files.push_back({"broken.txt", X(70) + "\xE3\x81\x82\xFF\xFE" + X(20) + "\n", false});
    Dir.Write("broken.txt", Files.back().Bytes);
    for (const TFile& file : Files) {
        SCOPED_TRACE(file.Name);
        const std::string text = file.Bytes.substr(0, file.Bytes.find('\x1A'));
        const testing::TOracleEncoding found = testing::OracleEncoding(text);
        const TCharacterSet characters = found.InvalidUtf8 == 0       ? TCharacterSet::Utf8
                                         : found.InvalidShiftJis == 0 ? TCharacterSet::ShiftJis
                                                                      : TCharacterSet::Utf8;
        const std::int64_t invalid =
            characters == TCharacterSet::Utf8 ? found.InvalidUtf8 : found.InvalidShiftJis;
        const std::string warning =
            invalid == 0 ? ""
                         : "kalvento-cli: " + file.Name + ": warning: " + std::to_string(invalid) +
                               " bytes are no UTF-8 character; each counts alone\n";
        const TProgramResult info = RunCli(Dir, {"-Iw", file.Name}, TLanguage::English);
        EXPECT_EQ(info.Out, InfoLine(file.Name, file.Bytes,
                                     testing::OracleCounts(file.Bytes, characters), true));
        EXPECT_EQ(info.Err, warning);
        const TProgramResult converted =
            RunCli(Dir, {"-qyw", file.Name, "out.txt"}, TLanguage::English);
        EXPECT_EQ(converted.Err, warning);
        EXPECT_EQ(ReadBytes(Dir.Path("out.txt")),
                  testing::ConvertWholeCharacters(text, TLineBreakStyle::MsDos, characters));
        if (characters == TCharacterSet::Utf8) {
            const TProgramResult columns = RunCli(Dir, {"-I", "--columns", file.Name});
            EXPECT_EQ(columns.Out,
                      InfoLine(file.Name, file.Bytes,
                               testing::OracleCounts(file.Bytes, characters, true), true));
            ASSERT_EQ(RunCli(Dir, {"-qy", "--columns", file.Name, "out.txt"}).Status, 0);
            EXPECT_EQ(
                ReadBytes(Dir.Path("out.txt")),
                testing::ConvertWholeCharacters(text, TLineBreakStyle::MsDos, characters, true));
        }
    }
    // A forced encoding warns as well: the Shift-JIS help read as UTF-8.
    const TProgramResult forced =
        RunCli(Dir, {"-c", "-w", "-e", "utf-8", "help-sjis.txt"}, TLanguage::English);
    EXPECT_NE(forced.Err.find("kalvento-cli: help-sjis.txt: warning: "), std::string::npos)
        << forced.Err;
}

// A text that shows itself no UTF-8 only far into it, converted as UTF-8 first, is converted
// again by Shift-JIS whatever the output: a file it empties again, a new file, or a pipe, which
// cannot be written again and so waits for the whole text to be looked at first.
TEST_F(CliInfoTest, ShiftJisFoundLateIsFoldedAsShiftJis) {
    std::string text;
    while (text.size() < 200 * 1024) {  // ASCII beyond the first blocks of 64 KiB
        text += X(60) + "\n";
    }
    for (int line = 0; line < 50; ++line) {  // then lines whose 80th byte begins a character
        text += X(79) + "\x82\xA0" + X(70) + "\x95\x5C\r\n";
    }
    Dir.Write("late.txt", text);
    const std::string expected =
        testing::ConvertWholeCharacters(text, TLineBreakStyle::MsDos, TCharacterSet::ShiftJis);
    ASSERT_NE(expected,
              testing::ConvertWholeCharacters(text, TLineBreakStyle::MsDos, TCharacterSet::Utf8));
    Dir.Write("out.txt", std::string(400 * 1024, 'o'));
    const TProgramResult named = RunCli(Dir, {"-qyw", "late.txt", "out.txt"});
    EXPECT_EQ(named.Status, 0) << named.Err;
    EXPECT_EQ(named.Err, "");
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), expected);
    const TProgramResult added = RunCli(Dir, {"-qw", "-a", "late.txt"});
    EXPECT_EQ(added.Status, 0) << added.Err;
    EXPECT_EQ(ReadBytes(Dir.Path("late_new.txt")), expected);
    const TProgramResult piped = RunCli(Dir, {"-qyw", "late.txt", "/dev/stdout"});
    EXPECT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_EQ(piped.Out, expected);
}

// KALVENTO_KERNEL forces a kernel; each gives the same bytes and counts, and one this machine
// cannot run gives way to one it can. A name of no kernel is refused before any file is touched.
TEST_F(CliInfoTest, EveryKernelGivesTheSameBytes) {
    std::vector<std::string> names = {"readme.md", "help-utf8.txt", "help-sjis.txt", "endmark.txt"};
    const auto runWith = [&](const std::string& kernel, std::vector<std::string> arguments) {
        return testing::RunProgram(
            KALVENTO_CLI_PATH,
            {.Arguments = std::move(arguments),
             .Folder = Dir.Path(),
             .Environment = {"LC_ALL=C.UTF-8", "LANGUAGE=", "KALVENTO_KERNEL=" + kernel}});
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(Dir.Path(name));
        const std::string text = bytes.substr(0, bytes.find('\x1A'));
        for (const TKernelEntry& entry : KernelTable()) {
            const std::string kernel = entry.Name;
            SCOPED_TRACE(kernel);
            ASSERT_EQ(runWith(kernel, {"-qy", name, "out.txt"}).Status, 0);
            EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), testing::ConvertWhole(text));
            ASSERT_EQ(runWith(kernel, {"-qy", "--columns", "-e", "utf-8", name, "out.txt"}).Status,
                      0);
            EXPECT_EQ(ReadBytes(Dir.Path("out.txt")),
                      testing::ConvertWholeCharacters(text, TLineBreakStyle::MsDos,
                                                      TCharacterSet::Utf8, true));
            EXPECT_EQ(runWith(kernel, {"-I", "-w", name}).Out,
                      RunCli(Dir, {"-I", "-w", name}, TLanguage::English).Out);
        }
    }
    Dir.Write("out.txt", "kept");
    const TProgramResult refused = runWith("none-such", {"-qy", names.front(), "out.txt"});
    EXPECT_EQ(refused.Status, 64);
    EXPECT_EQ(refused.Err.rfind("kalvento-cli: KALVENTO_KERNEL=none-such names no kernel", 0), 0)
        << refused.Err;
    for (const TKernelEntry& entry : KernelTable()) {
        EXPECT_NE(refused.Err.find(entry.Name), std::string::npos) << refused.Err;
    }
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), "kept");
}

TEST_F(CliInfoTest, CheckSaysWhatConvertingWouldSay) {
    for (const char* style : {"dos", "unix", "mac"}) {
        std::string changed;
        for (const TFile& file : Files) {
            ASSERT_EQ(RunCli(Dir, {"-qy", "-t", style, file.Name, "converted.txt"}).Status, 0);
            if (ReadBytes(Dir.Path("converted.txt")) != file.Bytes) {
                changed += file.Name + "\n";
            }
            const TProgramResult one = RunCli(Dir, {"--check", "-t", style, file.Name});
            EXPECT_EQ(one.Status, ReadBytes(Dir.Path("converted.txt")) == file.Bytes ? 0 : 1)
                << file.Name << " to " << style;
        }
        std::vector<std::string> arguments = {"-c", "--to", style};
        for (const TFile& file : Files) {
            arguments.push_back(file.Name);
        }
        const TProgramResult all = RunCli(Dir, arguments);
        EXPECT_EQ(all.Out, changed) << style;
        EXPECT_EQ(all.Status, changed.empty() ? 0 : 1);
        EXPECT_EQ(all.Err, "");
    }
    // Nothing is written, and a file that cannot be read is a file error.
    const TProgramResult missing = RunCli(Dir, {"--check", "dos.txt", "missing.txt"});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_EQ(missing.Out, "");
    EXPECT_EQ(ReadBytes(Dir.Path("unix.txt")), "in shape\nfor UNIX\n\n");
}

// A FIFO that no writer has opened yet has not ended: --check and --info wait for its data, as a
// conversion does, and answer only once the writer has closed it.
TEST(CliFifo, CheckAndInfoWaitForTheWriter) {
    const TTempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const char* action : {"--check", "--info"}) {
        testing::TChildProgram cli(
            KALVENTO_CLI_PATH, {.Arguments = {action, "fifo"},
                                .Folder = dir.Path(),
                                .Environment = testing::LanguageEnvironment(TLanguage::English)});
        // Before any writer: the program must come to wait for one, not answer at once.
        const std::string syscall = "/proc/" + std::to_string(cli.Pid()) + "/syscall";
        const auto waits = [&] {
            std::ifstream current(syscall);
            long number = -1;
            return current >> number && (number == SYS_poll || number == SYS_ppoll);
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!waits() && !cli.WaitForEnd(std::chrono::milliseconds(1)) &&
               std::chrono::steady_clock::now() < deadline) {
        }
        ASSERT_TRUE(waits()) << action << ": the program did not wait for a writer";
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, "one\ntwo\n", 8), 8);
        ::close(writer);
        const TProgramResult result = cli.Finish();
        if (std::string(action) == "--check") {
            EXPECT_EQ(result.Status, 1) << result.Err;
            EXPECT_EQ(result.Out, "fifo\n");
        } else {
            EXPECT_EQ(result.Status, 0) << result.Err;
            EXPECT_EQ(result.Out,
                      "fifo crlf=0 lf=2 cr=0 lines=2 longest=3 over80=0 encoding=ascii\n");
        }
    }
}

}  // namespace
}  // namespace kalvento
