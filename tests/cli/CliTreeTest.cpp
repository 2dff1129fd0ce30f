// kalvento-cli over whole trees and at the user's width: -W in every fold mode against the byte
// rule, -t auto, --add-eol, -r over git and plain trees, --check -v, and -j against -j 1.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConvertWhole.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::ExpectErrHolds;
using testing::ReadBytes;
using testing::RunCli;
using testing::TLanguage;
using testing::TProgramResult;
using testing::TTempDir;

// A text with lines of every length around the widths tried, UTF-8 characters of two, three and
// four bytes across every place a fold can fall, and line breaks of every kind.
std::string MixedText() {
    std::string text;
    // The pieces are 1, 2, 3 and 4 bytes long, so four pieces in a row always make 10 bytes
    // whatever the first one is.
    const std::string pieces[] = {"a", "\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80"};
    for (int line = 0; line < 60; ++line) {
        for (int i = 0; i < line * 3; ++i) {
            text += pieces[(line + i) % 4];
        }
        text += line % 3 == 0 ? "\r\n" : line % 3 == 1 ? "\n" : "\r";
    }
    // The 200 bytes of 'z' with no break make a last line longer than 81 that ends the text
    // without a line break.
    return text + std::string(200, 'z');
}

struct TWidthCase {
    const char* Name;
    friend void PrintTo(const TWidthCase& c, std::ostream* out) { *out << c.Name; }
    std::vector<std::string> Fold;  // the options of the fold mode
    // When empty, the expected output comes from the byte rule; when set, from the whole-character
    // rule in that character set.
    std::optional<TCharacterSet> Characters;
    // Used only with Characters set: it chooses folding by display columns instead of whole
    // characters.
    bool Columns = false;
};

class CliWidthTest : public ::testing::TestWithParam<TWidthCase> {};

// At 0, 1, 79, 80, 81 and a large width, the output is the rule's, in every fold mode, and
// --check and --info agree with it.
TEST_P(CliWidthTest, FoldsAsTheRuleAtEveryWidth) {
    const TWidthCase& c = GetParam();
    const TTempDir dir;
    const std::string text = MixedText();
    dir.Write("in.txt", text);
    // The widths sit at and around 80 plus the extremes, so each side of every limit meets the
    // mixed lines.
    for (const int width : {0, 1, 79, 80, 81, 100'000}) {
        SCOPED_TRACE("width " + std::to_string(width));
        // -t unix is fixed, so only the folding differs from the expected text.
        std::vector<std::string> arguments = {"-t", "unix", "-W", std::to_string(width)};
        arguments.insert(arguments.end(), c.Fold.begin(), c.Fold.end());
        std::vector<std::string> convert = arguments;
        // The output name "-" sends the result to standard output, which is compared below.
        convert.insert(convert.end(), {"in.txt", "-"});
        const TProgramResult result = RunCli(dir, convert, TLanguage::English);
        ASSERT_EQ(result.Status, 0) << result.Err;
        // The expected text is computed by the support functions from the same text, style, width
        // and, for the character modes, the character set and column choice.
        const std::string expected =
            c.Characters ? testing::ConvertWholeCharacters(text, TLineBreakStyle::Unix,
                                                           *c.Characters, c.Columns, width)
                         : testing::ConvertWhole(text, TLineBreakStyle::Unix, width);
        EXPECT_EQ(result.Out, expected);
        // The conversion's output is what a second one leaves as it is.
        dir.Write("out.txt", result.Out);
        std::vector<std::string> check = arguments;
        check.insert(check.end(), {"-c", "out.txt"});
        EXPECT_EQ(RunCli(dir, check, TLanguage::English).Status, 0);
        std::vector<std::string> info = arguments;
        info.insert(info.end(), {"-I", "in.txt"});
        // For width 80 the --info output must contain " over80=".
        const std::string key = " over" + std::to_string(width) + "=";
        EXPECT_NE(RunCli(dir, info, TLanguage::English).Out.find(key), std::string::npos);
    }
}

// Byte folding with no extra options, whole-character folding (-w) and column folding (--columns),
// the last two reading UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Modes, CliWidthTest,
    ::testing::Values(TWidthCase{"Bytes", {}, std::nullopt},
                      TWidthCase{"WholeCharacters", {"-w", "-e", "utf-8"}, TCharacterSet::Utf8},
                      TWidthCase{
                          "Columns", {"--columns", "-e", "utf-8"}, TCharacterSet::Utf8, true}),
    testing::TCaseName());

struct TUsageCase {
    const char* Name;
    friend void PrintTo(const TUsageCase& c, std::ostream* out) { *out << c.Name; }
    std::vector<std::string> Arguments;
    // Only the start of the English message is compared, so each row gives just enough words to
    // tell the cause.
    std::string English;
};

class CliUsageTest : public ::testing::TestWithParam<TUsageCase> {};

TEST_P(CliUsageTest, IsABadUsage) {
    const TTempDir dir;
    dir.Write("a.txt", "a\n");
    const TProgramResult result = RunCli(dir, GetParam().Arguments, TLanguage::English);
    EXPECT_EQ(result.Status, 64);
    // The message must begin standard error, right after the program name.
    EXPECT_EQ(result.Err.rfind("kalvento-cli: " + GetParam().English, 0), 0u) << result.Err;
    // The Japanese run is checked for the status alone.
    EXPECT_EQ(RunCli(dir, GetParam().Arguments, TLanguage::Japanese).Status, 64);
}

// These rows set the accepted ranges: --width takes plain digits up to 1,000,000, so "+80", "-1",
// "" and 1000001 are refused, and --jobs takes 1 to 1024. The last two rows refuse --auto with -r
// and -r with a single file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageTest,
    ::testing::Values(
        TUsageCase{"WidthNotANumber", {"-W", "wide", "a.txt"}, "--width takes a number"},
        TUsageCase{"WidthNegative", {"--width=-1", "a.txt"}, "--width takes a number"},
        TUsageCase{"WidthWithASign", {"-W", "+80", "a.txt"}, "--width takes a number"},
        TUsageCase{"WidthTooLarge", {"-W", "1000001", "a.txt"}, "--width takes a number"},
        TUsageCase{"WidthEmpty", {"--width=", "a.txt"}, "--width takes a number"},
        TUsageCase{"JobsZero", {"-j", "0", "-c", "a.txt"}, "--jobs takes a number"},
        TUsageCase{"JobsTooMany", {"-j", "1025", "-c", "a.txt"}, "--jobs takes a number"},
        TUsageCase{"AutoWalkingFolders", {"-a", "-r", "."}, "--auto cannot walk folders"},
        TUsageCase{"RecursiveConversionOfOne", {"-r", "a.txt"}, "--recursive goes with"}),
    testing::TCaseName());

// What a run leaves in a folder: each file's bytes.
struct TTreeCase {
    const char* Name;
    friend void PrintTo(const TTreeCase& c, std::ostream* out) { *out << c.Name; }
    // Paths are relative to the test folder, and a name in a subfolder, such as "b/c.txt", has its
    // folders made first.
    std::vector<std::pair<std::string, std::string>> Files;
    std::vector<std::string> Arguments;
    int Status = 0;
    std::string Out = {};
    // Matched as a part. In the .hg row, "2 of 4 files converted, 1 unchanged, 1 skipped" counts
    // a.txt and b/c.txt as converted, fine.txt as unchanged and img.png as skipped; nothing under
    // .hg is counted.
    std::string ErrPart = {};
    // Checked after each run. For example, under insert_final_newline = false, lf.txt's
    // "a\r\nb\n\n" must be left as "a\nb".
    std::vector<std::pair<std::string, std::string>> After = {};
    // When set, git init runs before any file is written, so rule files and ignores are read
    // inside a repository.
    bool Git = false;
};

class CliTreeTest : public ::testing::TestWithParam<TTreeCase> {};

TEST_P(CliTreeTest, DoesWhatTheCaseSays) {
    const TTreeCase& c = GetParam();
    const TTempDir dir;
    if (c.Git) {
        // The folder path is put in single quotes so the shell takes it as one word.
        ASSERT_EQ(std::system(("git init -q '" + dir.Path() + "'").c_str()), 0);
    }
    for (const auto& [name, bytes] : c.Files) {
        std::filesystem::create_directories(std::filesystem::path(dir.Path(name)).parent_path());
        dir.Write(name, bytes);
    }
    // The same case runs with one job and then four in the same folder; the outputs, messages and
    // files must match each time.
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE("-j " + std::to_string(jobs));
        // The files are written again before each run, because an -i run has already changed them.
        for (const auto& [name, bytes] : c.Files) {
            dir.Write(name, bytes);
        }
        std::vector<std::string> arguments = {"-j", std::to_string(jobs)};
        // -j comes first and the case's own arguments follow it.
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const TProgramResult result = RunCli(dir, arguments, TLanguage::English);
        EXPECT_EQ(result.Status, c.Status) << result.Err;
        EXPECT_EQ(result.Out, c.Out);
        ExpectErrHolds(result.Err, c.ErrPart);
        for (const auto& [name, bytes] : c.After) {
            EXPECT_EQ(ReadBytes(dir.Path(name)), bytes) << name;
        }
    }
}

// The length argument keeps all 8 bytes; built from the literal alone, the string would stop at
// the first NUL.
const std::string Binary("\x89PNG\r\n\0\0", 8);

// insert_final_newline = false beside each end_of_line (an empty file's too), and for the files
// that name none.
const std::string WithoutFinalNewline =
    "root = true\n[*]\ninsert_final_newline = false\n[lf.txt]\nend_of_line = lf\n"
    "[{crlf,empty}.txt]\nend_of_line = crlf\n[cr.txt]\nend_of_line = cr\n";

// Twelve lines that end in CR LF and a lone CR by turns, then one that ends in LF.
std::string CrLfAndLoneCrByTurns() {
    std::string text;
    for (int line = 1; line <= 12; ++line) {
        text += std::to_string(line) + (line % 2 == 1 ? "\r\n" : "\r");
    }
    return text + "end\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliTreeTest,
    ::testing::Values(
        TTreeCase{.Name = "AutoTakesEachFilesMostFrequentBreak",
                  .Files = {{"a.txt", "1\r\n2\r\n3\n"},
                            {"b.txt", "1\n2\r\n3\n"},
                            {"tie.txt", "1\r2\n"},
                            {"none.txt", "no break"}},
                  .Arguments = {"-q", "-i", "-t", "auto", "-W", "4", "a.txt", "b.txt", "tie.txt",
                                "none.txt"},
                  .After = {{"a.txt", "1\r\n2\r\n3\r\n"},
                            {"b.txt", "1\n2\n3\n"},
                            {"tie.txt", "1\r2\r"},
                            {"none.txt", "no break"}}},
        TTreeCase{
            .Name = "AddEolEndsTheLastLine",
            .Files = {{"a.txt", "x\r\ny"}, {"b.txt", "x\n"}, {"empty.txt", ""}},
            .Arguments = {"-q", "-i", "-t", "unix", "--add-eol", "a.txt", "b.txt", "empty.txt"},
            .After = {{"a.txt", "x\ny\n"}, {"b.txt", "x\n"}, {"empty.txt", ""}}},
        TTreeCase{.Name = "RecursiveSkipsRepositoryFoldersAndBinaries",
                  .Files = {{"b/c.txt", "c\r\n"},
                            {"a.txt", "a\r\n"},
                            {".hg/store.txt", "h\r\n"},
                            {"img.png", Binary},
                            {"fine.txt", "f\n"}},
                  .Arguments = {"-i", "-r", "-t", "unix", "."},
                  .ErrPart = "kalvento-cli: ./a.txt: conversion complete\n"
                             "kalvento-cli: ./b/c.txt: conversion complete\n"
                             "kalvento-cli: 2 of 4 files converted, 1 unchanged, 1 skipped, 0 "
                             "refused, 0 failed\n",
                  .After = {{"a.txt", "a\n"},
                            {"b/c.txt", "c\n"},
                            {".hg/store.txt", "h\r\n"},
                            {"img.png", Binary}}},
        TTreeCase{.Name = "RecursiveInGitListsWhatGitLists",
                  .Files = {{".gitignore", "*.log\nbuild/\n"},
                            {"run.log", "l\r\n"},
                            {"build/out.txt", "o\r\n"},
                            {"src/main.c", "m\r\n"},
                            {"README", "r\r\n"}},
                  .Arguments = {"-c", "-r", "-t", "unix", "."},
                  .Status = 1,
                  .Out = "./README\n./src/main.c\n",
                  .Git = true},
        TTreeCase{
            .Name = "CheckVerboseSaysWhere",
            .Files = {{"a.txt", "1\n2\r\n3\n4\n5\n6\n7\n8\n" + std::string(90, 'x') + "\nend"}},
            .Arguments = {"-c", "-v", "--add-eol", "a.txt"},
            .Status = 1,
            .Out = "a.txt\n",
            .ErrPart = "a.txt:1: lone LF where CR LF is expected\n"
                       "a.txt:3: lone LF where CR LF is expected\n"
                       "a.txt:4: lone LF where CR LF is expected\n"
                       "a.txt:5: lone LF where CR LF is expected\n"
                       "a.txt:6: lone LF where CR LF is expected\n"
                       "a.txt: 3 more lines with a lone LF where CR LF is expected\n"
                       "a.txt:9: line of 90 bytes is longer than 80\n"
                       "a.txt: no line break at the end\n"},
        // --check -v tells the CR of a CR LF from a lone CR where both are in the file, and counts
        // what it does not name.
        TTreeCase{.Name = "CheckVerboseTellsCrLfFromLoneCr",
                  .Files = {{"f.txt", "1\r\n2\r3\r\n4\r5\n"}},
                  .Arguments = {"-c", "-v", "-t", "unix", "f.txt"},
                  .Status = 1,
                  .Out = "f.txt\n",
                  .ErrPart = "f.txt:1: CR LF where LF is expected\n"
                             "f.txt:3: CR LF where LF is expected\n"
                             "f.txt:2: lone CR where LF is expected\n"
                             "f.txt:4: lone CR where LF is expected\n"},
        TTreeCase{.Name = "CheckVerboseCountsLoneCrsAmongCrLfs",
                  .Files = {{"g.txt", CrLfAndLoneCrByTurns()}},
                  .Arguments = {"-c", "-v", "g.txt"},
                  .Status = 1,
                  .Out = "g.txt\n",
                  .ErrPart = "g.txt:13: lone LF where CR LF is expected\n"
                             "g.txt:2: lone CR where CR LF is expected\n"
                             "g.txt:4: lone CR where CR LF is expected\n"
                             "g.txt:6: lone CR where CR LF is expected\n"
                             "g.txt:8: lone CR where CR LF is expected\n"
                             "g.txt:10: lone CR where CR LF is expected\n"
                             "g.txt: 1 more line with a lone CR where CR LF is expected\n"},
        // insert_final_newline = false takes away every line break that ends the text, in each
        // style, and keeps those before its last character.
        TTreeCase{.Name = "FinalNewlineFalseUnderEveryEndOfLine",
                  .Files = {{".editorconfig", WithoutFinalNewline},
                            {"lf.txt", "a\r\nb\n\n"},
                            {"crlf.txt", "a\n\nb\n"},
                            {"cr.txt", "a\nb\r\n\r"},
                            {"own.txt", "a\r\nb\r\n\r\n"},
                            {"kept.txt", "a\rb"},
                            {"breaks.txt", "\n\n"}},
                  .Arguments = {"-q", "-i", "--rules", "lf.txt", "crlf.txt", "cr.txt", "own.txt",
                                "kept.txt", "breaks.txt"},
                  .After = {{"lf.txt", "a\nb"},
                            {"crlf.txt", "a\r\n\r\nb"},
                            {"cr.txt", "a\rb"},
                            {"own.txt", "a\r\nb"},
                            {"kept.txt", "a\rb"},
                            {"breaks.txt", ""}}},
        TTreeCase{.Name = "FinalNewlineFalseWritingAnotherEncoding",
                  .Files = {{".editorconfig", WithoutFinalNewline},
                            {"crlf.txt", "\x82\xA0\n\n\x82\xA0\n\n"},
                            {"cr.txt", "\x82\xA0\n\x82\xA0\r\n"}},
                  .Arguments = {"-q", "-i", "--rules", "--to-encoding=utf-8", "crlf.txt", "cr.txt"},
                  .After = {{"crlf.txt", "\xE3\x81\x82\r\n\r\n\xE3\x81\x82"},
                            {"cr.txt", "\xE3\x81\x82\r\xE3\x81\x82"}}},
        TTreeCase{.Name = "CheckFinalNewlineFalse",
                  .Files = {{".editorconfig", WithoutFinalNewline},
                            {"lf.txt", "a\nb"},
                            {"crlf.txt", "a\r\nb\r\n"},
                            {"cr.txt", "a\rb\r"},
                            {"empty.txt", ""}},
                  .Arguments = {"-c", "-v", "--rules", "lf.txt", "crlf.txt", "cr.txt", "empty.txt"},
                  .Status = 1,
                  .Out = "crlf.txt\ncr.txt\n",
                  .ErrPart = "crlf.txt: a line break at the end, which insert_final_newline = "
                             "false takes away\n"
                             "cr.txt: a line break at the end, which insert_final_newline = "
                             "false takes away\n"},
        // -t is the most explicit of the rules: it names the line break of every file that is
        // not binary, while the other rules still hold.
        TTreeCase{
            .Name = "ToBesideTheRules",
            .Files = {{".gitattributes", "*.bat eol=crlf\n*.dat binary\n"},
                      {".editorconfig",
                       "root = true\n[*.txt]\nend_of_line = crlf\n"
                       "insert_final_newline = true\n"},
                      {"r.bat", "b\r\n"},
                      {"e.txt", "e\r\nf"},
                      {"t.dat", "d\r\n"},
                      {"m.md", "m\r\n"}},
            .Arguments = {"-q", "-i", "--rules", "-t", "unix", "r.bat", "e.txt", "t.dat", "m.md"},
            .After = {{"r.bat", "b\n"}, {"e.txt", "e\nf\n"}, {"t.dat", "d\r\n"}, {"m.md", "m\n"}},
            .Git = true},
        TTreeCase{.Name = "ToAutoBesideTheRules",
                  .Files = {{".gitattributes", "*.bat eol=crlf\n"},
                            {".editorconfig", "root = true\n[*.txt]\nend_of_line = crlf\n"},
                            {"r.bat", "1\n2\n3\r\n"},
                            {"e.txt", "1\r2\r3\n"}},
                  .Arguments = {"-q", "-i", "--rules", "-t", "auto", "r.bat", "e.txt"},
                  .After = {{"r.bat", "1\n2\n3\n"}, {"e.txt", "1\r2\r3\r"}},
                  .Git = true},
        TTreeCase{.Name = "CheckToBesideTheRules",
                  .Files = {{".gitattributes", "*.bat eol=crlf\n"},
                            {".editorconfig", "root = true\n[*.txt]\nend_of_line = crlf\n"},
                            {"r.bat", "b\r\n"},
                            {"e.txt", "e\r"}},
                  .Arguments = {"-c", "--rules", "-t", "mac", "r.bat", "e.txt"},
                  .Status = 1,
                  .Out = "r.bat\n",
                  .Git = true},
        TTreeCase{.Name = "RulesLeaveWhatGitTakesAsBinary",
                  .Files = {{".gitattributes", "*.dat binary\n*.bat eol=crlf\n"},
                            {".editorconfig",
                             "root = true\n[*]\nend_of_line = lf\n"
                             "insert_final_newline = true\n"},
                            {"t.dat", "d\r\n"},
                            {"r.bat", "b\n"},
                            {"n.txt", "n\r\nm"}},
                  .Arguments = {"-i", "-r", "--rules", "."},
                  .ErrPart = "kalvento-cli: 2 of 5 files converted, 2 unchanged, 1 skipped, 0 "
                             "refused, 0 failed\n",
                  .After = {{"t.dat", "d\r\n"}, {"r.bat", "b\r\n"}, {"n.txt", "n\nm\n"}},
                  .Git = true}),
    testing::TCaseName());

// Many files of every kind, converted with one job and with several: the same output, the same
// messages, the same summary, the same status, the same files.
TEST(CliJobs, SeveralJobsDoWhatOneDoes) {
    // Two separate trees with the same files, one converted with -j 1 and the other with -j 8.
    const TTempDir one;
    const TTempDir many;
    for (const TTempDir* dir : {&one, &many}) {
        // With 400 files there is enough work to share out among 8 jobs, so ordering across jobs
        // is exercised.
        for (int i = 0; i < 400; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            // The tests run in order, binary first: f15 is binary although 15 % 3 is 0, f3 has CR
            // LF lines, and f7 (7 % 5 = 2, 7 % 3 = 1) gets the 200-byte line.
            dir->Write(name, i % 5 == 0   ? std::string("bin\0ary\n", 8)
                             : i % 3 == 0 ? "crlf\r\nlines\r\n"
                             : i % 7 == 0 ? std::string(200, 'w') + "\n"
                                          : "lf\nlines\n");
        }
        ::chmod(dir->Path("f7.txt").c_str(), 0444);  // refused: write-protected
    }
    // -i comes last, so the check, info and analyse runs all see the files as written.
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{"-c", "-v", "-r", "-t", "unix"},
          std::vector<std::string>{"-I", "-r", "-W", "100"}, std::vector<std::string>{"-A", "-r"},
          std::vector<std::string>{"-i", "-r", "-t", "unix"}}) {
        // The trace names each mode by its first option.
        SCOPED_TRACE(mode.front());
        std::vector<std::string> first = {"-j", "1"};
        first.insert(first.end(), mode.begin(), mode.end());
        first.push_back(".");
        std::vector<std::string> second = {"-j", "8"};
        second.insert(second.end(), mode.begin(), mode.end());
        second.push_back(".");
        // Each job count has its own tree, so the -i run on one cannot change what the other
        // converts.
        const TProgramResult byOne = RunCli(one, first, TLanguage::English);
        const TProgramResult byMany = RunCli(many, second, TLanguage::English);
        EXPECT_EQ(byOne.Status, byMany.Status);
        EXPECT_EQ(byOne.Out, byMany.Out);
        EXPECT_EQ(byOne.Err, byMany.Err);
        // Equal results would mean nothing if both were empty, so at least one stream must say
        // something.
        EXPECT_FALSE(byOne.Out.empty() && byOne.Err.empty());
    }
    // Every entry of the first tree must hold the same bytes in the second, the refused f7.txt and
    // the binaries included.
    for (const std::string& name : testing::FolderEntries(one.Path())) {
        EXPECT_EQ(ReadBytes(one.Path(name)), ReadBytes(many.Path(name))) << name;
    }
}

}  // namespace
}  // namespace kalvento

namespace kalvento {
namespace {

// Root converting another user's tree: that user's links never lead a write out of it, a link
// to a folder is never walked into, and the user's own files are converted as theirs.
TEST(CliTreeAttack, AnotherUsersLinksLeadNowhere) {
    // Only root can hand the tree and its links to another user.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the tree to another user";
    }
    const TTempDir outside;
    // The target of the link lies outside the tree, where a followed link would write.
    const std::string secret = outside.Write("secret.txt", "root's\r\nown\r\n");
    std::filesystem::create_directory(outside.Path("folder"));
    const std::string deep = outside.Write("folder/deep.txt", "deep\r\n");
    const TTempDir tree;
    tree.Write("mine.txt", "mine\r\n");
    std::filesystem::create_directory(tree.Path("sub"));
    tree.Write("sub/more.txt", "more\r\n");
    std::filesystem::create_symlink(secret, tree.Path("sub/to-secret.txt"));
    // A link to a folder outside the tree, whose deep.txt must stay untouched.
    std::filesystem::create_symlink(outside.Path("folder"), tree.Path("to-folder"));
    // The tree, its folder and both ordinary files are given to the other user, so every name in
    // the walk belongs to that user.
    for (const std::string& name :
         {tree.Path(), tree.Path("mine.txt"), tree.Path("sub"), tree.Path("sub/more.txt")}) {
        ASSERT_EQ(::chown(name.c_str(), testing::AnotherUser, testing::AnotherUser), 0);
    }
    // lchown changes the owner of each link itself, not of the file it points to.
    for (const std::string& name : {tree.Path("sub/to-secret.txt"), tree.Path("to-folder")}) {
        ASSERT_EQ(::lchown(name.c_str(), testing::AnotherUser, testing::AnotherUser), 0);
    }
    const TProgramResult result = RunCli(tree, {"-i", "-r", "-t", "unix", "."}, TLanguage::English);
    // Status 1: the link was refused, while the other files were converted.
    EXPECT_EQ(result.Status, 1) << result.Err;
    EXPECT_NE(result.Err.find("./sub/to-secret.txt: leads through a symbolic link of another "
                              "user, which is not followed; left as it was"),
              std::string::npos)
        << result.Err;
    // Neither file outside the tree is changed, whether it was reached through the file link or
    // the folder link.
    EXPECT_EQ(ReadBytes(secret), "root's\r\nown\r\n");
    EXPECT_EQ(ReadBytes(deep), "deep\r\n");
    // The other user's own files are still converted to LF.
    EXPECT_EQ(ReadBytes(tree.Path("mine.txt")), "mine\n");
    EXPECT_EQ(ReadBytes(tree.Path("sub/more.txt")), "more\n");
    struct stat info {};
    ASSERT_EQ(::stat(tree.Path("mine.txt").c_str(), &info), 0);
    // The converted file keeps the other user as its owner.
    EXPECT_EQ(info.st_uid, testing::AnotherUser);
}

// A link of another user's that sorts before the file it leads to is refused, and is no name of
// that file: the file itself is converted under its own name, on the command line or found in
// a tree, whatever -j.
TEST(CliTreeAttack, AnotherUsersLinkNeverHidesTheFileItself) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the link to another user";
    }
    // Each combination of one or four jobs, with the files named or found by -r, gets a new
    // folder.
    for (const char* jobs : {"1", "4"}) {
        for (const bool tree : {false, true}) {
            SCOPED_TRACE(std::string("-j ") + jobs + (tree ? " -r" : ""));
            const TTempDir dir;
            dir.Write("z.txt", "z\r\n");
            // A relative link, a.txt, that sorts before its target z.txt, so it is met first.
            std::filesystem::create_symlink("z.txt", dir.Path("a.txt"));
            // The link is owned by the other user, while z.txt stays root's.
            ASSERT_EQ(
                ::lchown(dir.Path("a.txt").c_str(), testing::AnotherUser, testing::AnotherUser), 0);
            // Files found in a tree are named with "./" in front; files given on the command line
            // are named as given.
            const std::string prefix = tree ? "./" : "";
            std::vector<std::string> arguments = {"-j", jobs, "-i", "-t", "unix"};
            if (tree) {
                arguments.insert(arguments.end(), {"-r", "."});
            } else {
                arguments.insert(arguments.end(), {"a.txt", "z.txt"});
            }
            const TProgramResult result = RunCli(dir, arguments, TLanguage::English);
            EXPECT_EQ(result.Status, 1) << result.Err;
            // The whole of standard error is compared: the refusal, z.txt converted under its own
            // name, and a summary that counts both names.
            EXPECT_EQ(result.Err,
                      "kalvento-cli: " + prefix +
                          "a.txt: leads through a symbolic link of another user, "
                          "which is not followed; left as it was\n"
                          "kalvento-cli: " +
                          prefix +
                          "z.txt: conversion complete\n"
                          "kalvento-cli: 1 of 2 files converted, 1 refused, 0 failed\n");
            // z.txt is converted whether or not the refused link came first.
            EXPECT_EQ(ReadBytes(dir.Path("z.txt")), "z\n");
        }
    }
}

}  // namespace
}  // namespace kalvento
