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

#include "core/LineBreakCounts.h"
#include "tests/cli/CliRun.h"
#include "tests/support/CharacterOracle.h"
#include "tests/support/ChildProgram.h"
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

std::string InfoLine(const std::string& name, const TLineBreakCounts& c, bool split) {
    std::string line = name + " crlf=" + std::to_string(c.CrLf) + " lf=" + std::to_string(c.Lf) +
                       " cr=" + std::to_string(c.Cr) + " lines=" + std::to_string(c.Lines) +
                       " longest=" + std::to_string(c.Longest) +
                       " over80=" + std::to_string(c.Over80);
    if (c.EndMarkAt) {
        line += " eof=" + std::to_string(*c.EndMarkAt);
    }
    if (split) {
        line += " split=" + std::to_string(c.Split);
    }
    return line + "\n";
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
        expected += InfoLine(file.Name, testing::OracleCounts(file.Bytes, std::nullopt), false);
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
        EXPECT_EQ(whole.Out,
                  InfoLine(file.Name, testing::OracleCounts(file.Bytes, characters), true));
    }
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
            EXPECT_EQ(result.Out, "fifo crlf=0 lf=2 cr=0 lines=2 longest=3 over80=0\n");
        }
    }
}

}  // namespace
}  // namespace kalvento
