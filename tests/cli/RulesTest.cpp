// --rules against git's own answers: trees with their .gitattributes (patterns, negation,
// folders, the macro binary, nested files, .git/info/attributes), git's configuration and
// .editorconfig, the target expected for each file, and what git itself says of each
// (check-attr for the attributes, ls-files --eol for the files it judges by their bytes).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/GitCommand.h"
#include "cli/Rules.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

namespace kalvento::cli {
namespace {

using testing::TTempDir;

// What a file is to get: a line break, its own (no rule names it), or nothing (binary).
enum class TWanted { Lf, CrLf, Cr, Own, Binary };

// One case: the files to make, git config pairs, and the target expected for each file; with Git
// false no repository is made and git is never asked, so only .editorconfig can give a rule.
struct TRulesCase {
    const char* Name;
    // Lets gtest print a failing case by its Name instead of dumping its fields.
    friend void PrintTo(const TRulesCase& c, std::ostream* out) { *out << c.Name; }
    std::map<std::string, std::string> Files;  // the tree, .gitattributes and .editorconfig too
    // Read two at a time by the loop below (i + 1 < size), so an odd last element is ignored.
    std::vector<std::string> Config = {};      // git config NAME VALUE, pairs
    // Both loops in the test walk this std::map in its sorted key order, so the i-th file handed
    // to TRules is the one checked with TargetOf(i).
    std::map<std::string, TWanted> Wanted = {};
    bool Git = true;
};

class RulesTest : public ::testing::TestWithParam<TRulesCase> {};

// Creates each file's folders first, so that "docs/win/b.txt" gets docs/win;
// ".git/info/attributes" lands in the .git folder that git init made, which is why the test makes
// the tree only after init.
void MakeTree(const TTempDir& dir, const TRulesCase& c) {
    for (const auto& [name, bytes] : c.Files) {
        std::filesystem::create_directories(std::filesystem::path(dir.Path(name)).parent_path());
        dir.Write(name, bytes);
    }
}

// git's own word on a file: its attributes, and whether it takes the file as binary by its
// bytes (ls-files --eol: w/-text).
std::string GitAnswer(const std::string& top, const std::string& name, const char* attribute) {
    // check-attr prints "path: attribute: value\n"; the text after the last ": " is taken with its
    // newline kept, so "a.txt: eol: lf\n" gives "lf\n". When git fails, the check fails without
    // stopping the test and "" comes back.
    std::optional<std::string> out = RunGit(top, {"check-attr", attribute, "--", name});
    EXPECT_TRUE(out.has_value());
    return out ? out->substr(out->rfind(": ") + 2) : "";
}

TEST_P(RulesTest, GivesEachFileWhatGitAndEditorConfigAsk) {
    const TRulesCase& c = GetParam();
    // The check is made before any case runs, so the cases with Git false are skipped as well when
    // git is absent.
    if (!GitInstalled()) {
        GTEST_SKIP() << "git is not installed";
    }
    const TTempDir dir;
    if (c.Git) {
        ASSERT_TRUE(RunGit(dir.Path(), {"init", "-q"}));
        // Fixes autocrlf in the repository so that a setting from outside it cannot change a
        // case's answer; cases that want autocrlf set it again through Config, which runs later
        // and replaces this value.
        ASSERT_TRUE(RunGit(dir.Path(), {"config", "core.autocrlf", "false"}));
        for (std::size_t i = 0; i + 1 < c.Config.size(); i += 2) {
            ASSERT_TRUE(RunGit(dir.Path(), {"config", c.Config[i], c.Config[i + 1]}));
        }
    }
    MakeTree(dir, c);
    std::vector<TFileArgument> files;
    for (const auto& [name, wanted] : c.Wanted) {
        // Full paths are given, with every other field of the argument left at its default.
        files.push_back({.Name = dir.Path(name)});
    }
    TCommandLine command;
    // With Rules set, TRules works out each file's target from git and .editorconfig.
    command.Rules = true;
    const TRules rules(command, files);
    std::size_t index = 0;
    for (const auto& [name, wanted] : c.Wanted) {
        SCOPED_TRACE(name);
        // index advances in the same map order as the files pushed above.
        const TRuledTarget ruled = rules.TargetOf(index++);
        // gtest builds the streamed message only when the assertion fails, that is, when Problem
        // holds a value.
        ASSERT_FALSE(ruled.Problem) << *ruled.Problem;
        // LeaveAlone is tested first, so a binary file is Binary whatever its Style; OwnStyle
        // comes before Style, and any style other than Unix or MsDos counts as Cr.
        const TWanted got = ruled.LeaveAlone                               ? TWanted::Binary
                            : ruled.Target.OwnStyle                        ? TWanted::Own
                            : ruled.Target.Style == TLineBreakStyle::Unix  ? TWanted::Lf
                            : ruled.Target.Style == TLineBreakStyle::MsDos ? TWanted::CrLf
                                                                           : TWanted::Cr;
        // Compared as ints so that gtest can print the values of the enum on failure.
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(wanted));
        // Whatever the rules say, no target may ask for lines to be folded.
        EXPECT_EQ(ruled.Target.Width, 0) << "under the rules nothing folds";
        if (!c.Git) {
            continue;
        }
        // What git says agrees: unset text is binary; eol= is the line break where text is not
        // unset and git does not decide by the bytes.
        const std::string text = GitAnswer(dir.Path(), name, "text");
        const std::string eol = GitAnswer(dir.Path(), name, "eol");
        // text is unset by -text and by the binary macro, which sets -text; both must give Binary.
        if (text == "unset\n") {
            EXPECT_EQ(static_cast<int>(got), static_cast<int>(TWanted::Binary)) << "git: -text";
        }
        // eol=lf is checked only where text is set or unspecified; under text=auto, git's look at
        // the bytes decides instead.
        if (text != "unset\n" && text != "auto\n" && eol == "lf\n") {
            EXPECT_EQ(static_cast<int>(got), static_cast<int>(TWanted::Lf)) << "git: eol=lf";
        }
        if (text != "unset\n" && text != "auto\n" && eol == "crlf\n") {
            EXPECT_EQ(static_cast<int>(got), static_cast<int>(TWanted::CrLf)) << "git: eol=crlf";
        }
        // --others is needed because the files are never added to the index; ls-files then shows
        // "w/-text" for a working file that git takes as binary by its bytes.
        if (text == "auto\n") {
            // git's own look at the bytes: ls-files --eol shows w/-text for a binary file.
            const std::optional<std::string> eolInfo =
                RunGit(dir.Path(), {"ls-files", "--eol", "--others", "--", name});
            ASSERT_TRUE(eolInfo.has_value());
            const bool gitSaysBinary = eolInfo->find("w/-text") != std::string::npos;
            // The check runs both ways: Binary exactly when git says binary, and a text file
            // whenever git does not.
            EXPECT_EQ(got == TWanted::Binary, gitSaysBinary) << *eolInfo;
        }
    }
}

// Two CR LF lines, so any expected Lf, Cr or Binary shows up against these bytes.
const std::string CrLf = "a\r\nb\r\n";
// The length 4 is needed because of the NUL inside the literal; without it the string would stop
// after "a".
const std::string Nul = std::string("a\0b\n", 4);

// TCaseName gives each instance its Name, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesTest,
    ::testing::Values(
        TRulesCase{
            .Name = "EolByPatternAndNothingElse",
            .Files = {{".gitattributes", "*.bat eol=crlf\n*.sh eol=lf\n"},
                      {"a.bat", CrLf},
                      {"b.sh", CrLf},
                      {"c.txt", CrLf}},
            .Wanted = {{"a.bat", TWanted::CrLf}, {"b.sh", TWanted::Lf}, {"c.txt", TWanted::Own}}},
        TRulesCase{.Name = "NegationAndTheMacroBinary",
                   .Files = {{".gitattributes", "* text eol=lf\n*.png binary\n*.md -text\n"},
                             {"x.png", CrLf},
                             {"y.md", CrLf},
                             {"z.c", CrLf}},
                   .Wanted = {{"x.png", TWanted::Binary},
                              {"y.md", TWanted::Binary},
                              {"z.c", TWanted::Lf}}},
        TRulesCase{.Name = "FoldersAndNestedAttributes",
                   .Files = {{".gitattributes", "docs/** eol=crlf\n"},
                             {"docs/a.txt", CrLf},
                             {"docs/win/b.txt", CrLf},
                             {"docs/win/.gitattributes", "*.txt eol=lf\n"},
                             {"src/c.txt", CrLf}},
                   .Wanted = {{"docs/a.txt", TWanted::CrLf},
                              {"docs/win/b.txt", TWanted::Lf},
                              {"src/c.txt", TWanted::Own}}},
        TRulesCase{.Name = "InfoAttributesOverTheTree",
                   .Files = {{".gitattributes", "*.txt eol=crlf\n"},
                             {".git/info/attributes", "*.txt eol=lf\n"},
                             {"a.txt", CrLf}},
                   .Wanted = {{"a.txt", TWanted::Lf}}},
        TRulesCase{.Name = "TextAutoByTheBytesAsGitJudges",
                   .Files = {{".gitattributes", "* text=auto\n"},
                             {"text.c", CrLf},
                             {"nul.c", Nul},
                             {"lonecr.c", "a\rb\r\n"},
                             {"controls.c", std::string(3, '\x01') + "abc\n"}},
                   .Wanted = {{"text.c", TWanted::Lf},
                              {"nul.c", TWanted::Binary},
                              {"lonecr.c", TWanted::Binary},
                              {"controls.c", TWanted::Binary}}},
        // git's look at the bytes, where the guess takes eight at a time and the reader 64 KiB:
        // a CR that ends a word or a read with a byte other than LF after it, the CR LF across
        // them, one control byte in 128 printable ones and in 127, DEL, a final Ctrl+Z.
        TRulesCase{
            .Name = "TextAutoAcrossWordsAndReadsAsGitJudges",
            .Files = {{".gitattributes", "* text=auto\n"},
                      {"crword.c", "abcdefg\rhijklmno\n"},
                      {"crlfword.c", "abcdefg\r\nijklmno\n"},
                      {"crblock.c", std::string(63, 'a') + "\r" + std::string(64, 'b') + "\n"},
                      {"crread.c", std::string(65535, 'a') + "\rb\n"},
                      {"crlfread.c", std::string(65535, 'a') + "\r\nb\n"},
                      {"crlast.c", "abcdefgh\r"},
                      {"control128.c", std::string(7, 'x') + "\x01" + std::string(121, 'x') + "\n"},
                      {"control127.c", std::string(7, 'x') + "\x01" + std::string(120, 'x') + "\n"},
                      {"del127.c", std::string(9, 'x') + "\x7F" + std::string(118, 'x') + "\n"},
                      {"endmark.c", std::string(127, 'x') + "\n\x1A"},
                      {"printable.c", "\t\x1B\x0C\b\x80\xFF\xA0 abc\n"}},
            .Wanted = {{"crword.c", TWanted::Binary},
                       {"crlfword.c", TWanted::Lf},
                       {"crblock.c", TWanted::Binary},
                       {"crread.c", TWanted::Binary},
                       {"crlfread.c", TWanted::Lf},
                       {"crlast.c", TWanted::Binary},
                       {"control128.c", TWanted::Lf},
                       {"control127.c", TWanted::Binary},
                       {"del127.c", TWanted::Binary},
                       {"endmark.c", TWanted::Lf},
                       {"printable.c", TWanted::Lf}}},
        TRulesCase{.Name = "CoreEolForTextWithoutEol",
                   .Files = {{".gitattributes", "*.txt text\n"}, {"a.txt", "a\nb\n"}},
                   .Config = {"core.eol", "crlf"},
                   .Wanted = {{"a.txt", TWanted::CrLf}}},
        TRulesCase{.Name = "AutoCrlfMakesEveryTextFileCrLf",
                   .Files = {{"a.txt", "a\nb\n"}, {"b.bin", Nul}},
                   .Config = {"core.autocrlf", "true"},
                   .Wanted = {{"a.txt", TWanted::CrLf}, {"b.bin", TWanted::Binary}}},
        TRulesCase{.Name = "AutoCrlfInputMakesThemLf",
                   .Files = {{"a.txt", CrLf}},
                   .Config = {"core.autocrlf", "input"},
                   .Wanted = {{"a.txt", TWanted::Lf}}},
        TRulesCase{
            .Name = "EditorConfigBetweenAttributeAndConfig",
            .Files = {{".gitattributes", "*.bat eol=crlf\n*.txt text\n"},
                      {".editorconfig", "root = true\n[*]\nend_of_line = cr\n"},
                      {"a.bat", CrLf},
                      {"b.txt", CrLf},
                      {"c.md", CrLf}},
            .Config = {"core.eol", "crlf"},
            .Wanted = {{"a.bat", TWanted::CrLf}, {"b.txt", TWanted::Cr}, {"c.md", TWanted::Cr}}},
        TRulesCase{.Name = "EditorConfigAloneOutsideGit",
                   .Files = {{".editorconfig", "root = true\n[*.txt]\nend_of_line = lf\n"},
                             {"sub/.editorconfig", "[*.txt]\nend_of_line = crlf\n"},
                             {"a.txt", CrLf},
                             {"sub/b.txt", CrLf},
                             {"c.md", CrLf}},
                   .Wanted = {{"a.txt", TWanted::Lf},
                              {"sub/b.txt", TWanted::CrLf},
                              {"c.md", TWanted::Own}},
                   .Git = false}),
    testing::TCaseName());

// The attributes as check-attr -z prints them, the old crlf attribute too.
TEST(CheckAttrOutput, IsReadAsGitMeansIt) {
    using enum TGitAttributes::TText;
    using namespace std::string_literals;
    // The s suffix makes std::string literals that keep their NULs; each record is path, attribute
    // and value, each ended by a NUL, as -z prints them.
    const std::string output = "a\0text\0set\0a\0eol\0unspecified\0a\0crlf\0unspecified\0"s +
                               "b\0text\0unspecified\0b\0eol\0unspecified\0b\0crlf\0input\0"s +
                               "c\0text\0auto\0c\0eol\0crlf\0c\0crlf\0unspecified\0"s;
    // The records are grouped into one TGitAttributes per path, so three paths give three entries
    // whatever their attribute order.
    const std::map<std::string, TGitAttributes> parsed = ParseCheckAttr(output);
    ASSERT_EQ(parsed.size(), 3u);
    // text set with eol and crlf unspecified: text, with no line break given.
    EXPECT_EQ(parsed.at("a"), (TGitAttributes{Set, std::nullopt}));
    // The old attribute crlf=input is read as text with an LF line break, even though text and eol
    // are both unspecified.
    EXPECT_EQ(parsed.at("b"), (TGitAttributes{Set, TLineBreakStyle::Unix}));
    // text=auto together with eol=crlf keeps Auto, with MsDos as the line break.
    EXPECT_EQ(parsed.at("c"), (TGitAttributes{Auto, TLineBreakStyle::MsDos}));
}

}  // namespace
}  // namespace kalvento::cli
