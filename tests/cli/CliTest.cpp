// kalvento-cli run as a user runs it: its exit statuses and texts, the question on a terminal and
// without one, and Ctrl-C during a conversion.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/FileDescriptor.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ConvertWhole.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::ReadBytes;
using testing::TTempDir;

using testing::RunProgram;
using testing::TProgramResult;

// Runs the program in the folder, without a terminal: standard input is empty.
TProgramResult RunCli(const TTempDir& dir, std::vector<std::string> arguments) {
    return RunProgram(KALVENTO_CLI_PATH, {.Arguments = std::move(arguments), .Folder = dir.Path()});
}

struct TCliCase {
    const char* Name;
    friend void PrintTo(const TCliCase& c, std::ostream* out) { *out << c.Name; }
    std::vector<std::string> Arguments = {};
    int Status = 0;
    std::string Out = {};         // all of standard output
    std::string ErrPart = {};     // a part of standard error; empty: standard error must be empty
    std::string OutputFile = {};  // a file that must hold Written afterwards; empty: none
    std::string Written = {};
};

class CliStatusTest : public ::testing::TestWithParam<TCliCase> {};

TEST_P(CliStatusTest, ExitsWithTheStatusAndTheText) {
    const TTempDir dir;
    dir.Write("in.txt", "one\ntwo\r\nthree");
    dir.Write("old.txt", "old");
    std::filesystem::create_directory(dir.Path("folder"));
    const TCliCase& c = GetParam();
    const TProgramResult outcome = RunCli(dir, c.Arguments);
    EXPECT_EQ(outcome.Status, c.Status) << outcome.Err;
    EXPECT_EQ(outcome.Out, c.Out);
    if (c.ErrPart.empty()) {
        EXPECT_EQ(outcome.Err, "");
    } else {
        EXPECT_NE(outcome.Err.find(c.ErrPart), std::string::npos) << outcome.Err;
    }
    if (!c.OutputFile.empty()) {
        EXPECT_EQ(ReadBytes(dir.Path(c.OutputFile)), c.Written);
    }
    EXPECT_EQ(ReadBytes(dir.Path("in.txt")), "one\ntwo\r\nthree");
}

const std::string Complete = "変換が終了しました。";
const std::string NotFound = "指定された変換元ファイルがみつかりません。";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliStatusTest,
    ::testing::Values(
        TCliCase{.Name = "DerivedNameAndMsDosByDefault",
                 .Arguments = {"in.txt"},
                 .ErrPart = Complete,
                 .OutputFile = "in_new.txt",
                 .Written = "one\r\ntwo\r\nthree"},
        TCliCase{.Name = "ChosenConvention",
                 .Arguments = {"--to", "mac", "in.txt", "out.txt"},
                 .ErrPart = Complete,
                 .OutputFile = "out.txt",
                 .Written = "one\rtwo\rthree"},
        TCliCase{.Name = "ConventionWithEquals",
                 .Arguments = {"--to=unix", "in.txt", "out.txt"},
                 .ErrPart = Complete,
                 .OutputFile = "out.txt",
                 .Written = "one\ntwo\nthree"},
        TCliCase{.Name = "MissingInputIsRefused",
                 .Arguments = {"none.txt"},
                 .Status = 1,
                 .ErrPart = NotFound},
        TCliCase{.Name = "FolderAsInputIsRefused",
                 .Arguments = {"folder", "out.txt"},
                 .Status = 1,
                 .ErrPart = NotFound},
        TCliCase{.Name = "SameNamesAreRefused",
                 .Arguments = {"in.txt", "in.txt"},
                 .Status = 1,
                 .ErrPart = "変換元ファイル名と同じ変換後ファイル名は指定できません。"},
        TCliCase{.Name = "NoTerminalMeansNo",
                 .Arguments = {"in.txt", "old.txt"},
                 .Status = 1,
                 .ErrPart = "は既に存在します。",
                 .OutputFile = "old.txt",
                 .Written = "old"},
        TCliCase{.Name = "YesReplaces",
                 .Arguments = {"--yes", "in.txt", "old.txt"},
                 .ErrPart = Complete,
                 .OutputFile = "old.txt",
                 .Written = "one\r\ntwo\r\nthree"},
        TCliCase{.Name = "FileErrorHasItsMessage",
                 .Arguments = {"in.txt", "no/out.txt"},
                 .Status = 2,
                 .ErrPart = "kalvento-cli: 不正なファイル名です"},
        TCliCase{.Name = "FolderAsOutputIsAFileError",
                 .Arguments = {"in.txt", "folder"},
                 .Status = 2,
                 .ErrPart = "ファイルへのアクセスが拒否されました"},
        TCliCase{.Name = "Analyse",
                 .Arguments = {"--analyse", "in.txt"},
                 .Out = "MS-DOS (Windows) 形式で改行されています。\n"},
        TCliCase{.Name = "AnalyseRefused",
                 .Arguments = {"--analyse", "none.txt"},
                 .Status = 1,
                 .ErrPart = NotFound},
        TCliCase{.Name = "Name", .Arguments = {"--name", "in.txt"}, .Out = "in_new.txt\n"},
        TCliCase{.Name = "NameOfAMissingFileIsRefused",
                 .Arguments = {"--name", "none.txt"},
                 .Status = 1,
                 .ErrPart = NotFound},
        TCliCase{.Name = "DashesEndTheOptions",
                 .Arguments = {"--", "-x.txt"},
                 .Status = 1,
                 .ErrPart = NotFound},
        TCliCase{.Name = "NoInput", .Arguments = {}, .Status = 64, .ErrPart = "no INPUT given"},
        TCliCase{.Name = "UnknownOption",
                 .Arguments = {"--fast", "in.txt"},
                 .Status = 64,
                 .ErrPart = "unknown option"},
        TCliCase{.Name = "BadConvention",
                 .Arguments = {"--to", "vms", "in.txt"},
                 .Status = 64,
                 .ErrPart = "dos, unix or mac"},
        TCliCase{.Name = "TooManyNames",
                 .Arguments = {"a", "b", "c"},
                 .Status = 64,
                 .ErrPart = "too many names"},
        TCliCase{.Name = "Version",
                 .Arguments = {"--version"},
                 .Out = "kalvento-cli (KALVENTO) 1.22\n"}),
    testing::TCaseName());

TEST(Cli, HelpTellsTheUsageAndTheStatuses) {
    const TTempDir dir;
    const TProgramResult outcome = RunCli(dir, {"--help"});
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(outcome.Out.rfind("Usage: kalvento-cli", 0), 0u);
    EXPECT_NE(outcome.Out.find("130 stopped"), std::string::npos);
}

struct TUnwritableCase {
    const char* Name;
    friend void PrintTo(const TUnwritableCase& c, std::ostream* out) { *out << c.Name; }
    std::vector<std::string> Arguments;
    bool Closed;  // standard output closed, else /dev/full
    int Error;
};

class UnwritableResultTest : public ::testing::TestWithParam<TUnwritableCase> {};

// A result that cannot be written is a failure: checked when standard output closes.
TEST_P(UnwritableResultTest, IsAFileError) {
    const TTempDir dir;
    dir.Write("in.txt", "one\ntwo\r\n");
    const TUnwritableCase& c = GetParam();
    const TFileDescriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    const TProgramResult result =
        RunProgram(KALVENTO_CLI_PATH,
                   {.Arguments = c.Arguments,
                    .Folder = dir.Path(),
                    .Output = c.Closed ? testing::TChildProgram::ClosedOutput : full.Get()});
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Err, "kalvento-cli: 標準出力: I/O エラー (" + std::to_string(c.Error) + ")\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableResultTest,
    ::testing::Values(TUnwritableCase{"NameToAFullDisk", {"--name", "in.txt"}, false, 28},
                      TUnwritableCase{"VerdictToClosedOutput", {"--analyse", "in.txt"}, true, 9},
                      TUnwritableCase{"HelpToAFullDisk", {"--help"}, false, 28}),
    testing::TCaseName());

// Nothing to write, so a closed standard output is no failure.
TEST(Cli, AConversionNeedsNoStandardOutput) {
    const TTempDir dir;
    dir.Write("in.txt", "one\n");
    const TProgramResult result =
        RunProgram(KALVENTO_CLI_PATH, {.Arguments = {"in.txt", "out.txt"},
                                       .Folder = dir.Path(),
                                       .Output = testing::TChildProgram::ClosedOutput});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), "one\r\n");
}

// Runs the program on a pseudo-terminal, answers its question, and returns what it showed.
TProgramResult RunOnTerminal(const TTempDir& dir, std::vector<std::string> arguments,
                             const std::string& answer) {
    std::vector<char*> argv{const_cast<char*>(KALVENTO_CLI_PATH)};
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (::chdir(dir.Path().c_str()) == 0) {
            ::execv(KALVENTO_CLI_PATH, argv.data());
        }
        ::_exit(127);
    }
    TProgramResult outcome;
    bool answered = false;
    char buffer[4096];
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0) {
            break;
        }
        const ssize_t count = ::read(terminal, buffer, sizeof buffer);
        if (count <= 0) {
            break;  // the program has ended
        }
        outcome.Out.append(buffer, static_cast<std::size_t>(count));
        if (!answered && outcome.Out.find("[はい(y)/いいえ(n)]") != std::string::npos) {
            answered = ::write(terminal, answer.data(), answer.size()) ==
                       static_cast<ssize_t>(answer.size());
        }
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

TEST(Cli, AsksOnATerminalAndShowsProgress) {
    const TTempDir dir;
    dir.Write("in.txt", "text\n");
    dir.Write("out.txt", "old");
    const TProgramResult no = RunOnTerminal(dir, {"in.txt", "out.txt"}, "n\n");
    EXPECT_EQ(no.Status, 1) << no.Out;
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), "old");

    const TProgramResult yes = RunOnTerminal(dir, {"in.txt", "out.txt"}, "y\n");
    EXPECT_EQ(yes.Status, 0) << yes.Out;
    EXPECT_NE(yes.Out.find("out.txt は既に存在します。"), std::string::npos) << yes.Out;
    EXPECT_NE(yes.Out.find("100%"), std::string::npos) << yes.Out;
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), "text\r\n");
}

// The question names the file to be replaced as it is: its spaces kept, and the bytes that would
// drive the terminal (ESC, CR) shown as escapes rather than acted on.
TEST(Cli, TheQuestionShowsTheNameItself) {
    const TTempDir dir;
    dir.Write("in.txt", "text\n");
    const std::string oddName = "  sp\x1B[2J\rx.txt";
    dir.Write(oddName, "old");
    const TProgramResult no = RunOnTerminal(dir, {"in.txt", oddName}, "n\n");
    EXPECT_EQ(no.Status, 1) << no.Out;
    EXPECT_NE(no.Out.find("  sp\\033[2J\\rx.txt は既に存在します。"), std::string::npos) << no.Out;
    EXPECT_EQ(no.Out.find('\x1B'), std::string::npos) << no.Out;
    EXPECT_EQ(ReadBytes(dir.Path(oddName)), "old");
}

TEST(Cli, CtrlCStopsTheRunAndKeepsWhatWasConverted) {
    const TTempDir dir;
    std::string content;
    while (content.size() < (48u << 20)) {
        content += "a line of text that goes on for a while, then ends\n";
    }
    dir.Write("big.txt", content);
    const std::string output = dir.Path("out.txt");
    testing::TChildProgram cli(KALVENTO_CLI_PATH, {.Arguments = {dir.Path("big.txt"), output}});
    // Once the output has begun to fill, press Ctrl-C.
    struct stat info {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((::stat(output.c_str(), &info) != 0 || info.st_size < (1 << 16)) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    cli.Signal(SIGINT);
    const TProgramResult result = cli.Finish();
    EXPECT_EQ(result.Status, 130) << result.Err;
    EXPECT_NE(result.Err.find("変換を中止しました。"), std::string::npos) << result.Err;
    const std::string written = ReadBytes(output);
    EXPECT_GE(written.size(), 1u << 16);
    EXPECT_LT(written.size(), content.size());
    EXPECT_EQ(written, testing::ConvertWhole(content).substr(0, written.size()));
}

}  // namespace
}  // namespace kalvento
