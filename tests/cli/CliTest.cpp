// kalvento-cli run as a user runs it: its exit statuses and texts, the question on a terminal and
// without one, and Ctrl-C during a conversion.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <locale>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Version.h"
#include "core/file/FileDescriptor.h"
#include "tests/cli/CliRun.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ConvertWhole.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::ExpectErrHolds;
using testing::ReadBytes;
using testing::TTempDir;

using testing::RunCli;
using testing::RunProgram;
using testing::TLanguage;
using testing::TProgramResult;

// What a run shows in one language: all of standard output, and a part of standard error; an
// empty part means that standard error is empty.
struct TTexts {
    // Compared whole with the run's standard output, so one extra or missing line, even a last
    // empty one, fails the case.
    std::string Out = {};
    std::string ErrPart = {};
};

// One row of the status table: the arguments, the status expected in both languages, each
// language's texts, and at most one file whose bytes are checked after the run.
struct TCliCase {
    const char* Name;
    // Googletest prints a parameter through PrintTo, so a failing case shows its Name rather than
    // a dump of the struct's bytes.
    friend void PrintTo(const TCliCase& c, std::ostream* out) { *out << c.Name; }
    std::vector<std::string> Arguments = {};
    // Left at 0 by every row that expects the run to succeed.
    int Status = 0;
    TTexts Japanese = {};
    TTexts English = {};
    std::string OutputFile = {};  // a file that must hold Written afterwards; empty: none
    // Read only when OutputFile is not empty, so rows that check no file leave it empty.
    std::string Written = {};
};

// The rows are given by INSTANTIATE_TEST_SUITE_P below; the fixture adds nothing to the Googletest
// parameterised base.
class CliStatusTest : public ::testing::TestWithParam<TCliCase> {};

// The same statuses and files in both languages, and every text in the one of the locale.
TEST_P(CliStatusTest, ExitsWithTheStatusAndTheText) {
    const TCliCase& c = GetParam();
    // The same arguments run once per language, and only the texts differ between the two passes.
    for (const TLanguage language : {TLanguage::Japanese, TLanguage::English}) {
        SCOPED_TRACE(language == TLanguage::Japanese ? "Japanese" : "English");
        // Each language gets a new folder, so a file written by the Japanese pass cannot satisfy
        // or spoil the English one; old.txt holds "old" again before each run.
        const TTempDir dir;
        // in.txt mixes a lone LF, a CR LF and a last line with no break, so a conversion shows
        // which kind it changed and that nothing is added at the end: to MS-DOS it gives
        // "one\r\ntwo\r\nthree".
        dir.Write("in.txt", "one\ntwo\r\nthree");
        dir.Write("old.txt", "old");
        // Used by the rows that pass a directory as the input or as the output.
        std::filesystem::create_directory(dir.Path("folder"));
        const TProgramResult outcome = RunCli(dir, c.Arguments, language);
        const TTexts& texts = language == TLanguage::Japanese ? c.Japanese : c.English;
        // On a wrong status the run's standard error is printed with the failure, since it usually
        // says why.
        EXPECT_EQ(outcome.Status, c.Status) << outcome.Err;
        EXPECT_EQ(outcome.Out, texts.Out);
        ExpectErrHolds(outcome.Err, texts.ErrPart);
        if (!c.OutputFile.empty()) {
            EXPECT_EQ(ReadBytes(dir.Path(c.OutputFile)), c.Written);
        }
        // Every row, a refusal or a bad usage as much as a conversion, must leave the input's
        // bytes as they were.
        EXPECT_EQ(ReadBytes(dir.Path("in.txt")), "one\ntwo\r\nthree");
    }
}

// The one file's message names it, as every message about a file does.
const TTexts Complete{.ErrPart = "kalvento-cli: in.txt: 変換が終了しました。\n"};
// The English text of Complete, used by the same rows in the English pass.
const TTexts CompleteEn{.ErrPart = "kalvento-cli: in.txt: conversion complete\n"};
// A name that names no file to read, the system's word for why in both languages.
const char* const NoSuchFile[] = {"そのようなファイルやディレクトリはありません",
                                  "No such file or directory"};
// Same layout as NoSuchFile: index 0 is the Japanese wording and index 1 the English, which is
// what NotFound and NotFoundEn each pick.
const char* const IsAFolder[] = {"ディレクトリです", "Is a directory"};
// Builds the Japanese refusal of an input: for example NotFound("folder", IsAFolder) gives
// "kalvento-cli: folder: 指定された変換元ファイルがみつかりません。（ディレクトリです）\n"; the cause defaults to NoSuchFile.
TTexts NotFound(const std::string& name, const char* const (&cause)[2] = NoSuchFile) {
    return {.ErrPart = "kalvento-cli: " + name + ": 指定された変換元ファイルがみつかりません。（" +
                       cause[0] + "）\n"};
}
// English form of NotFound: the cause comes from index 1 and sits in round brackets after "the
// input file was not found".
TTexts NotFoundEn(const std::string& name, const char* const (&cause)[2] = NoSuchFile) {
    return {.ErrPart =
                "kalvento-cli: " + name + ": the input file was not found (" + cause[1] + ")\n"};
}

// Statuses in this table: 0 on success, even with the two-texts hint; 1 when the run declines and
// leaves files alone, as with the same names or no terminal to ask; 2 when an input or output
// cannot be used; and 64 for a bad usage. Worked row: DerivedNameAndMsDosByDefault turns in.txt's
// "one\ntwo\r\nthree" into "one\r\ntwo\r\nthree" in in_new.txt. It changes only the lone LF and
// adds no final break.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliStatusTest,
    ::testing::Values(
        TCliCase{.Name = "DerivedNameAndMsDosByDefault",
                 .Arguments = {"in.txt"},
                 .Japanese = Complete,
                 .English = CompleteEn,
                 .OutputFile = "in_new.txt",
                 .Written = "one\r\ntwo\r\nthree"},
        TCliCase{.Name = "ChosenConvention",
                 .Arguments = {"--to", "mac", "in.txt", "out.txt"},
                 .Japanese = Complete,
                 .English = CompleteEn,
                 .OutputFile = "out.txt",
                 .Written = "one\rtwo\rthree"},
        TCliCase{.Name = "ConventionWithEquals",
                 .Arguments = {"--to=unix", "in.txt", "out.txt"},
                 .Japanese = Complete,
                 .English = CompleteEn,
                 .OutputFile = "out.txt",
                 .Written = "one\ntwo\nthree"},
        TCliCase{.Name = "ShortOptionsCombine",
                 .Arguments = {"-yt", "unix", "in.txt", "old.txt"},
                 .Japanese = Complete,
                 .English = CompleteEn,
                 .OutputFile = "old.txt",
                 .Written = "one\ntwo\nthree"},
        TCliCase{.Name = "OptionsAfterNames",
                 .Arguments = {"in.txt", "old.txt", "--yes", "-t", "mac"},
                 .Japanese = Complete,
                 .English = CompleteEn,
                 .OutputFile = "old.txt",
                 .Written = "one\rtwo\rthree"},
        // The limits themselves are taken; one past them is a bad usage (CliUsageTest).
        TCliCase{.Name = "WidthAtItsLargest",
                 .Arguments = {"-q", "-W", "1000000", "in.txt", "out.txt"},
                 .OutputFile = "out.txt",
                 .Written = "one\r\ntwo\r\nthree"},
        TCliCase{.Name = "JobsAtTheirMost",
                 .Arguments = {"-q", "-j", "1024", "-a", "in.txt"},
                 .OutputFile = "in_new.txt",
                 .Written = "one\r\ntwo\r\nthree"},
        TCliCase{.Name = "QuietSaysNothingWhenDone",
                 .Arguments = {"-q", "in.txt", "out.txt"},
                 .OutputFile = "out.txt",
                 .Written = "one\r\ntwo\r\nthree"},
        TCliCase{.Name = "MissingInputIsRefused",
                 .Arguments = {"none.txt"},
                 .Status = 2,
                 .Japanese = NotFound("none.txt"),
                 .English = NotFoundEn("none.txt")},
        TCliCase{.Name = "QuietStillTellsRefusals",
                 .Arguments = {"-q", "none.txt", "out.txt"},
                 .Status = 2,
                 .Japanese = NotFound("none.txt"),
                 .English = NotFoundEn("none.txt")},
        TCliCase{.Name = "FolderAsInputIsRefused",
                 .Arguments = {"folder", "out.txt"},
                 .Status = 2,
                 .Japanese = NotFound("folder", IsAFolder),
                 .English = NotFoundEn("folder", IsAFolder)},
        TCliCase{
            .Name = "SameNamesAreRefused",
            .Arguments = {"in.txt", "in.txt"},
            .Status = 1,
            .Japanese = {.ErrPart = "kalvento-cli: in.txt: "
                                    "変換元ファイル名と同じ変換後ファイル名は指定できません。"},
            .English = {.ErrPart = "kalvento-cli: in.txt: the output file cannot have the input "
                                   "file's name"}},
        TCliCase{.Name = "NoTerminalMeansNo",
                 .Arguments = {"in.txt", "old.txt"},
                 .Status = 1,
                 .Japanese = {.ErrPart = "kalvento-cli: old.txt は既に存在します。上書きしますか？ "
                                         "いいえ（確認できる端末がありません。--yes "
                                         "を付ければ上書きします）\n"},
                 .English = {.ErrPart = "kalvento-cli: old.txt already exists. Replace it? no (no "
                                        "terminal to ask on; --yes replaces it)\n"},
                 .OutputFile = "old.txt",
                 .Written = "old"},
        // Two texts: perhaps both were meant to be converted, as dos2unix takes them.
        TCliCase{
            .Name = "TwoTextsGetAHint",
            .Arguments = {"-y", "in.txt", "old.txt"},
            .Japanese = {.ErrPart = "kalvento-cli: 複数のファイルを変換するには、-i（その場で）"
                                    "か -a（FILE_new へ）を使います\n"
                                    "kalvento-cli: in.txt: 変換が終了しました。\n"},
            .English = {.ErrPart = "kalvento-cli: to convert several files, use -i (in place) "
                                   "or -a (to FILE_new)\nkalvento-cli: in.txt: conversion "
                                   "complete\n"},
            .OutputFile = "old.txt",
            .Written = "one\r\ntwo\r\nthree"},
        TCliCase{.Name = "YesReplaces",
                 .Arguments = {"--yes", "in.txt", "old.txt"},
                 .Japanese = Complete,
                 .English = CompleteEn,
                 .OutputFile = "old.txt",
                 .Written = "one\r\ntwo\r\nthree"},
        TCliCase{.Name = "FileErrorNamesTheOutputAndTheCause",
                 .Arguments = {"in.txt", "no/out.txt"},
                 .Status = 2,
                 .Japanese = {.ErrPart = "kalvento-cli: no/out.txt: 不正なファイル名です（"
                                         "そのようなファイルやディレクトリはありません）\n"},
                 .English = {.ErrPart = "kalvento-cli: no/out.txt: invalid file name (No such "
                                        "file or directory)\n"}},
        TCliCase{
            .Name = "FolderAsOutputIsAFileError",
            .Arguments = {"in.txt", "folder"},
            .Status = 2,
            .Japanese = {.ErrPart = "kalvento-cli: folder: "
                                    "ファイルへのアクセスが拒否されました（ディレクトリです）\n"},
            .English = {.ErrPart = "kalvento-cli: folder: access denied (Is a directory)\n"}},
        TCliCase{.Name = "Analyse",
                 .Arguments = {"--analyse", "in.txt"},
                 .Japanese = {.Out = "MS-DOS (Windows) 形式で改行されています。\n"},
                 .English = {.Out = "MS-DOS (Windows) line breaks\n"}},
        TCliCase{.Name = "AnalyseSeveralNamesEachLine",
                 .Arguments = {"-A", "in.txt", "old.txt", "none.txt"},
                 .Status = 2,
                 .Japanese = {.Out = "in.txt: MS-DOS (Windows) 形式で改行されています。\n"
                                     "old.txt: 改行されていません。\n",
                              .ErrPart = NotFound("none.txt").ErrPart},
                 .English = {.Out = "in.txt: MS-DOS (Windows) line breaks\nold.txt: no line breaks "
                                    "in the first 83 bytes (--info counts the whole file)\n",
                             .ErrPart = NotFoundEn("none.txt").ErrPart}},
        TCliCase{.Name = "AnalyseRefused",
                 .Arguments = {"--analyse", "none.txt"},
                 .Status = 2,
                 .Japanese = NotFound("none.txt"),
                 .English = NotFoundEn("none.txt")},
        TCliCase{.Name = "Name",
                 .Arguments = {"--name", "in.txt"},
                 .Japanese = {.Out = "in_new.txt\n"},
                 .English = {.Out = "in_new.txt\n"}},
        TCliCase{.Name = "NameSeveral",
                 .Arguments = {"-n", "in.txt", "old.txt"},
                 .Japanese = {.Out = "in.txt: in_new.txt\nold.txt: old_new.txt\n"},
                 .English = {.Out = "in.txt: in_new.txt\nold.txt: old_new.txt\n"}},
        // A name is derived from the name alone: a script asks before it makes the file.
        TCliCase{.Name = "NameOfAFileNotYetMade",
                 .Arguments = {"--name", "none.txt"},
                 .Japanese = {.Out = "none_new.txt\n"},
                 .English = {.Out = "none_new.txt\n"}},
        TCliCase{.Name = "DashesEndTheOptions",
                 .Arguments = {"--", "-x.txt"},
                 .Status = 2,
                 .Japanese = NotFound("-x.txt"),
                 .English = NotFoundEn("-x.txt")},
        // Standard input is empty and no terminal here: a filter of nothing, which succeeds
        // and says nothing.
        TCliCase{.Name = "NoNameIsAFilter", .Arguments = {"-t", "unix"}},
        TCliCase{.Name = "NoNameForAnAction",
                 .Arguments = {"--info"},
                 .Status = 64,
                 .Japanese = {.ErrPart = "kalvento-cli: FILE が指定されていません\n"},
                 .English = {.ErrPart = "kalvento-cli: no FILE given\n"}},
        TCliCase{
            .Name = "UnknownOption",
            .Arguments = {"--fast", "in.txt"},
            .Status = 64,
            .Japanese = {.ErrPart = "kalvento-cli: 不明なオプション '--fast' です\n"
                                    "kalvento-cli: 'kalvento-cli --help' で使い方を表示します。"},
            .English = {.ErrPart = "kalvento-cli: unrecognized option '--fast'\n"
                                   "kalvento-cli: Try 'kalvento-cli --help'.\n"}},
        TCliCase{.Name = "UnknownShortOption",
                 .Arguments = {"-yz", "in.txt"},
                 .Status = 64,
                 .Japanese = {.ErrPart = "kalvento-cli: 不明なオプション -- 'z'\n"},
                 .English = {.ErrPart = "kalvento-cli: invalid option -- 'z'\n"}},
        TCliCase{
            .Name = "ValueForAnOptionWithout",
            .Arguments = {"--analyse=1", "in.txt"},
            .Status = 64,
            .Japanese = {.ErrPart = "kalvento-cli: オプション '--analyse' は値を取りません\n"},
            .English = {.ErrPart = "kalvento-cli: option '--analyse' doesn't allow an argument\n"}},
        TCliCase{
            .Name = "ValueForAShortOptionsLongName",
            .Arguments = {"--yes=1", "in.txt"},
            .Status = 64,
            .Japanese = {.ErrPart = "kalvento-cli: オプション '--yes' は値を取りません\n"},
            .English = {.ErrPart = "kalvento-cli: option '--yes' doesn't allow an argument\n"}},
        TCliCase{.Name = "AmbiguousPrefix",
                 .Arguments = {"--in", "in.txt"},
                 .Status = 64,
                 .Japanese = {.ErrPart = "kalvento-cli: オプション '--in' はあいまいです。候補: "
                                         "'--in-place' '--info'\n"},
                 .English = {.ErrPart = "kalvento-cli: option '--in' is ambiguous; "
                                        "possibilities: '--in-place' '--info'\n"}},
        TCliCase{.Name = "OneOptionUnderTwoNamesIsNoAmbiguity",
                 .Arguments = {"--anal", "in.txt"},
                 .Japanese = {.Out = "MS-DOS (Windows) 形式で改行されています。\n"},
                 .English = {.Out = "MS-DOS (Windows) line breaks\n"}},
        TCliCase{
            .Name = "ValueForAPrefixOfOneOptionUnderTwoNames",
            .Arguments = {"--anal=1", "in.txt"},
            .Status = 64,
            .Japanese = {.ErrPart = "kalvento-cli: オプション '--analyse' は値を取りません\n"},
            .English = {.ErrPart = "kalvento-cli: option '--analyse' doesn't allow an argument\n"}},
        TCliCase{.Name = "OptionWithoutItsValue",
                 .Arguments = {"in.txt", "-t"},
                 .Status = 64,
                 .Japanese = {.ErrPart = "kalvento-cli: オプション '-t' には値が必要です\n"},
                 .English = {.ErrPart = "kalvento-cli: option '-t' needs a value\n"}},
        TCliCase{
            .Name = "BadConvention",
            .Arguments = {"--to", "vms", "in.txt"},
            .Status = 64,
            .Japanese = {.ErrPart = "kalvento-cli: --to には dos、unix、mac、auto "
                                    "のどれかを指定します（'vms' は使えません）\n"},
            .English = {.ErrPart = "kalvento-cli: --to takes dos, unix, mac or auto, not 'vms'\n"}},
        TCliCase{
            .Name = "TooManyNames",
            .Arguments = {"a", "b", "c"},
            .Status = 64,
            .Japanese = {.ErrPart = "kalvento-cli: 名前が多すぎます。指定できるのは INPUT と "
                                    "OUTPUT だけです\n"},
            .English = {.ErrPart = "kalvento-cli: too many names: INPUT and OUTPUT at most\n"}},
        TCliCase{
            .Name = "OneActionAtATime",
            .Arguments = {"-a", "-i", "in.txt"},
            .Status = 64,
            .Japanese = {.ErrPart = "kalvento-cli: --auto、--in-place、--analyse、--name、--info、"
                                    "--check は一つだけ指定できます\n"},
            .English = {.ErrPart = "kalvento-cli: only one of --auto, --in-place, --analyse, "
                                   "--name, --info and --check can be given\n"}},
        TCliCase{.Name = "TheSameActionTwiceIsOneAction",
                 .Arguments = {"-qa", "--auto", "in.txt"},
                 .OutputFile = "in_new.txt",
                 .Written = "one\r\ntwo\r\nthree"},
        TCliCase{.Name = "Version",
                 .Arguments = {"--version"},
                 .Japanese = {.Out = "kalvento-cli (KALVENTO) " + std::string(Version) + "\n"},
                 .English = {.Out = "kalvento-cli (KALVENTO) " + std::string(Version) + "\n"}}),
    testing::TCaseName());

// Only fixed landmarks of the help are matched, so its wording can change without this test
// changing.
TEST(Cli, HelpTellsTheUsageAndTheStatusesInTheUsersLanguage) {
    const TTempDir dir;
    const TProgramResult english = RunCli(dir, {"--help"}, TLanguage::English);
    EXPECT_EQ(english.Status, 0);
    // rfind with a start of 0 finds the prefix only at the very beginning, so the result is 0 just
    // when the output starts with it.
    EXPECT_EQ(english.Out.rfind("Usage: kalvento-cli", 0), 0u);
    EXPECT_NE(english.Out.find("130 for Ctrl-C"), std::string::npos);
    EXPECT_NE(english.Out.find("-i, --in-place FILE..."), std::string::npos);
    // -yh shows that -h combined with another short option still prints the help, with status 0.
    const TProgramResult japanese = RunCli(dir, {"-yh"}, TLanguage::Japanese);
    EXPECT_EQ(japanese.Status, 0);
    EXPECT_EQ(japanese.Out.rfind("使い方: kalvento-cli", 0), 0u);
    EXPECT_NE(japanese.Out.find("-i, --in-place FILE..."), std::string::npos);
    // Every line fits an 80-column terminal; a full-width character takes two columns.
    std::locale::global(std::locale("C.UTF-8"));
    // Both languages' help texts pass the same 80-column check.
    for (const std::string* help : {&english.Out, &japanese.Out}) {
        std::istringstream lines(*help);
        for (std::string line; std::getline(lines, line);) {
            // The wide buffer gets one slot per byte, which is enough because a UTF-8 line never
            // decodes to more characters than it has bytes. mbstowcs returns how many it decoded,
            // and resize keeps just those: "使い方" is 9 bytes and 3 characters.
            std::wstring wide(line.size(), L'\0');
            wide.resize(std::mbstowcs(wide.data(), line.c_str(), wide.size()));
            // wcswidth counts display columns under the UTF-8 locale set above: each of the three
            // full-width characters in "使い方" counts 2 and each ASCII character 1.
            EXPECT_LE(::wcswidth(wide.c_str(), wide.size()), 80) << line;
        }
    }
    // The global locale is put back to the classic one so later tests in the same process do not
    // run under UTF-8.
    std::locale::global(std::locale::classic());
}

// One way of making standard output unwritable, with the command that has something to write
// there.
struct TUnwritableCase {
    const char* Name;
    friend void PrintTo(const TUnwritableCase& c, std::ostream* out) { *out << c.Name; }
    std::vector<std::string> Arguments;
    bool Closed;  // standard output closed, else /dev/full
    // The error number expected in the message, right after "I/O エラー (".
    int Error;
};

class UnwritableResultTest : public ::testing::TestWithParam<TUnwritableCase> {};

// A result that cannot be written is a failure: checked when standard output closes.
TEST_P(UnwritableResultTest, IsAFileError) {
    // The input ends in a break, so --name and --analyse each have a real result to write.
    const TTempDir dir;
    dir.Write("in.txt", "one\ntwo\r\n");
    const TUnwritableCase& c = GetParam();
    // /dev/full is opened for each case, but it is passed only when Closed is false.
    const TFileDescriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    const TProgramResult result =
        RunCli(dir, c.Arguments, TLanguage::Japanese, -1,
               c.Closed ? testing::TChildProgram::ClosedOutput : full.Get());
    // Failing to write standard output gets status 2, the same as the other file errors.
    EXPECT_EQ(result.Status, 2);
    // The number, then the system's own words for it.
    const std::string start =
        "kalvento-cli: 標準出力: I/O エラー (" + std::to_string(c.Error) + ": ";
    EXPECT_EQ(result.Err.substr(0, start.size()), start) << result.Err;
    // Only the frame around the system's wording is compared, not the wording itself.
    EXPECT_TRUE(result.Err.ends_with(")\n")) << result.Err;
}

// Three sources of output: the derived name, the analysis verdict and the help. The full-disk
// cases pass /dev/full, and the verdict case closes standard output.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableResultTest,
    ::testing::Values(TUnwritableCase{"NameToAFullDisk", {"--name", "in.txt"}, false, 28},
                      TUnwritableCase{"VerdictToClosedOutput", {"--analyse", "in.txt"}, true, 9},
                      TUnwritableCase{"HelpToAFullDisk", {"--help"}, false, 28}),
    testing::TCaseName());

// Nothing to write, so a closed standard output is no failure.
TEST(Cli, AConversionNeedsNoStandardOutput) {
    // The counterpart of the cases above: a conversion to a named file writes nothing to standard
    // output, so closing it changes nothing.
    const TTempDir dir;
    dir.Write("in.txt", "one\n");
    const TProgramResult result = RunCli(dir, {"in.txt", "out.txt"}, TLanguage::Japanese, -1,
                                         testing::TChildProgram::ClosedOutput);
    EXPECT_EQ(result.Status, 0) << result.Err;
    // The single lone LF becomes CR LF, MS-DOS being the convention when -t is not given.
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), "one\r\n");
}

// Runs the program on a pseudo-terminal, gives every question the answer, and returns what it
// showed.
TProgramResult RunOnTerminal(const TTempDir& dir, std::vector<std::string> arguments,
                             const std::string& answer) {
    // The lambda ignores its int argument and returns the same answer to every question the
    // program asks.
    return testing::RunOnTerminal(dir, std::move(arguments), [&](int) { return answer; });
}

// Unlike NoNameIsAFilter, where standard input is no terminal, here it is one, and the missing
// name stays a usage error with status 64.
TEST(Cli, WithoutANameOnATerminalTheUsageErrorStays) {
    const TTempDir dir;
    const TProgramResult result = RunOnTerminal(dir, {"-t", "unix"}, "");
    EXPECT_EQ(result.Status, 64) << result.Out;
    // On the pseudo-terminal the program's messages come back in Out, so the message is looked for
    // there.
    EXPECT_NE(result.Out.find("INPUT が指定されていません"), std::string::npos) << result.Out;
}

// Ctrl-C at the question ends the question and the run: a stop, not an answer.
TEST(Cli, CtrlCAtTheQuestionIsAStop) {
    const TTempDir dir;
    dir.Write("in.txt", "text\n");
    dir.Write("out.txt", "old");
    // The answer "\x03" is the byte a terminal turns into Ctrl-C, so the run is interrupted rather
    // than answered.
    const TProgramResult stopped = RunOnTerminal(dir, {"in.txt", "out.txt"}, "\x03");
    // 130 is the status the help gives for Ctrl-C.
    EXPECT_EQ(stopped.Status, 130) << stopped.Out;
    // Stopping at the question must leave the existing file untouched.
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), "old");
}

TEST(Cli, AsksOnATerminalAndShowsProgress) {
    const TTempDir dir;
    dir.Write("in.txt", "text\n");
    dir.Write("out.txt", "old");
    // A "no" answer gives status 1 and keeps the file.
    const TProgramResult no = RunOnTerminal(dir, {"in.txt", "out.txt"}, "n\n");
    EXPECT_EQ(no.Status, 1) << no.Out;
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), "old");

    // Same folder, so out.txt still holds "old" and the question is asked again; this time "y"
    // replaces it.
    const TProgramResult yes = RunOnTerminal(dir, {"in.txt", "out.txt"}, "y\n");
    EXPECT_EQ(yes.Status, 0) << yes.Out;
    EXPECT_NE(yes.Out.find("out.txt は既に存在します。"), std::string::npos) << yes.Out;
    // The progress is looked for in this run, which is on a terminal.
    EXPECT_NE(yes.Out.find("100%"), std::string::npos) << yes.Out;
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), "text\r\n");
}

// The question names the file to be replaced as it is: its spaces kept, and the bytes that would
// drive the terminal (ESC, CR) shown as escapes rather than acted on.
TEST(Cli, TheQuestionShowsTheNameItself) {
    const TTempDir dir;
    dir.Write("in.txt", "text\n");
    // Two leading spaces, an ESC and a CR in one name, to check that spaces are kept and terminal
    // bytes are escaped.
    const std::string oddName = "  sp\x1B[2J\rx.txt";
    dir.Write(oddName, "old");
    const TProgramResult no = RunOnTerminal(dir, {"in.txt", oddName}, "n\n");
    EXPECT_EQ(no.Status, 1) << no.Out;
    // The question shows ESC as \033 and CR as \r, with the leading spaces intact.
    EXPECT_NE(no.Out.find("  sp\\033[2J\\rx.txt は既に存在します。"), std::string::npos) << no.Out;
    // No raw ESC byte may reach the terminal anywhere in the run's output, not only in the
    // question.
    EXPECT_EQ(no.Out.find('\x1B'), std::string::npos) << no.Out;
    // The "n" answer keeps the oddly named file as it was.
    EXPECT_EQ(ReadBytes(dir.Path(oddName)), "old");
}

TEST(Cli, CtrlCStopsTheRunAndKeepsWhatWasConverted) {
    const TTempDir dir;
    std::string content;
    // 48u << 20 is 50,331,648 bytes, so the conversion is still running when the signals arrive.
    while (content.size() < (48u << 20)) {
        content += "a line of text that goes on for a while, then ends\n";
    }
    dir.Write("big.txt", content);
    const std::string output = dir.Path("out.txt");
    // The program is started directly rather than through RunCli, so the test can signal it while
    // it runs.
    testing::TChildProgram cli(KALVENTO_CLI_PATH,
                               {.Arguments = {dir.Path("big.txt"), output},
                                .Environment = testing::LanguageEnvironment(TLanguage::Japanese)});
    // Once the output has begun to fill, hold the program where it is, press Ctrl-C, and let it
    // go on: the run is then surely half-way, however fast it converts.
    struct stat info {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop busy-waits until the output exists and holds at least 1 << 16 = 65,536 bytes, or
    // until 30 seconds have passed.
    while ((::stat(output.c_str(), &info) != 0 || info.st_size < (1 << 16)) &&
           std::chrono::steady_clock::now() < deadline) {
    }
    // SIGSTOP freezes the program, so it cannot finish between the size check and the interrupt.
    // SIGINT then stays pending while it is stopped and is delivered once SIGCONT lets it run.
    cli.Signal(SIGSTOP);
    cli.Signal(SIGINT);
    cli.Signal(SIGCONT);
    const TProgramResult result = cli.Finish();
    // 130, the status for Ctrl-C, and the Japanese text saying the conversion was stopped.
    EXPECT_EQ(result.Status, 130) << result.Err;
    EXPECT_NE(result.Err.find("変換を中止しました。"), std::string::npos) << result.Err;
    const std::string written = ReadBytes(output);
    // At least what the wait loop saw is kept, and less than the whole text was written.
    EXPECT_GE(written.size(), 1u << 16);
    EXPECT_LT(written.size(), content.size());
    // What was kept is exactly the start of a conversion of the whole file, not a garbled or
    // partly rewritten tail.
    EXPECT_EQ(written, testing::ConvertWhole(content).substr(0, written.size()));
}

}  // namespace
}  // namespace kalvento
