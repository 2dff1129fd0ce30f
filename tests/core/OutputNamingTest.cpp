/*
 * Tests how an output name is made from an input name, and how the actions that put it in the
 * host's output field behave. DeriveOutputName puts _new before the last dot of the final name, or
 * at the end when that name has no dot. The lead-byte set decides whether a 0x5C byte ends a
 * folder or is the second byte of a Shift-JIS character. The actions run against a TRecordingHost,
 * whose Effects list each sound, notice and field change in order. They work in a fresh temporary
 * folder, so the file checks meet real files and folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/actions/CoreTexts.h"
#include "core/actions/OutputNaming.h"
#include "tests/support/CaseName.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::TRecordingHost;
using testing::TTempDir;
using Effects = std::vector<std::string>;

// Shift-JIS bytes of the characters in the names below.
#define YOTEI "\x97\x5C\x92\xE8"          // 予定; 予 ends in 0x5C
#define HYOU "\x95\x5C"                   // 表, ends in 0x5C
#define DEETA "\x83\x66\x81\x5B\x83\x5E"  // データ
#define SO "\x83\x5C"                     // ソ, ends in 0x5C

struct TNameCase {
    const char* Name;
    friend void PrintTo(const TNameCase& c, std::ostream* out) { *out << c.Name; }
    std::string Input;
    std::string WithShiftJis;
    std::string WithoutLeadBytes;  // empty: the same as with Shift-JIS
};

class DeriveOutputNameTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(DeriveOutputNameTest, PutsTheMarkerBeforeTheExtension) {
    const TNameCase& c = GetParam();
    EXPECT_EQ(DeriveOutputName(c.Input, TLeadByteSet::ShiftJis()), c.WithShiftJis);
    EXPECT_EQ(DeriveOutputName(c.Input, TLeadByteSet()),
              c.WithoutLeadBytes.empty() ? c.WithShiftJis : c.WithoutLeadBytes);
}

// In TrailBackslashAtTheEnd, the last byte 0x5C is the second byte of 表 under Shift-JIS, so the
// dot before it starts the extension. Under an empty set that byte is a separator, and the empty
// final name after it has no dot, so _new goes at the end. DotBeforeAColon shows a colon ending
// the final name. DotAtTheStart shows a leading dot starting an extension too.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeriveOutputNameTest,
    ::testing::Values(
        TNameCase{"Usual", "C:\\data\\memo.txt", "C:\\data\\memo_new.txt", ""},
        TNameCase{"OnlyTheLastDot", "archive.tar.gz", "archive.tar_new.gz", ""},
        TNameCase{"FinalDot", "memo.", "memo_new.", ""},
        TNameCase{"DotAtTheStart", ".profile", "_new.profile", ""},
        TNameCase{"DotBeforeTrailBackslash", YOTEI ".txt", YOTEI "_new.txt", ""},
        TNameCase{"TrailBackslashAtTheEnd", "memo." HYOU, "memo_new." HYOU, "memo." HYOU "_new"},
        TNameCase{"ShiftJisFolders", "C:\\" DEETA "\\" HYOU ".txt",
                  "C:\\" DEETA "\\" HYOU "_new.txt", ""},
        TNameCase{"NoSeparator", "memo", "memo_new", ""},
        TNameCase{"WindowsFolderWithoutExtension", "C:\\data\\memo", "C:\\data\\memo_new", ""},
        TNameCase{"DotInFolderName", "C:\\my.dir\\memo", "C:\\my.dir\\memo_new", ""},
        TNameCase{"DriveColon", "C:memo", "C:memo_new", ""},
        TNameCase{"DotBeforeAColon", "abc.d:ef", "abc.d:ef_new", ""},
        TNameCase{"ShiftJisNameWithoutExtension", "C:\\" DEETA "\\" HYOU,
                  "C:\\" DEETA "\\" HYOU "_new", ""},
        TNameCase{"TwoTrailBackslashes", "x." SO HYOU, "x_new." SO HYOU, "x." SO HYOU "_new"},
        TNameCase{"UnixPath", "/home/u/memo.txt", "/home/u/memo_new.txt", ""},
        TNameCase{"UnixDotInFolder", "/home/u/my.dir/memo", "/home/u/my.dir/memo_new", ""},
        TNameCase{"DroppedFolder", "/data/docs", "/data/docs_new", ""},
        TNameCase{"HiddenUnixFile", "/home/u/.profile", "/home/u/_new.profile", ""},
        TNameCase{"Empty", "", "_new", ""}),
    testing::TCaseName());

// In a UTF-8 locale the set is empty and every byte rule holds as it stands.
TEST(DeriveOutputName, Utf8NamesUnderAUtf8Locale) {
    // UTF-8 puts every byte of a multibyte character at 0x80 or above, so none of them reads as a
    // slash, a backslash or a dot.
    EXPECT_EQ(DeriveOutputName("/tmp/予定.txt", TLeadByteSet()), "/tmp/予定_new.txt");
    EXPECT_EQ(DeriveOutputName("/tmp/表/ソ", TLeadByteSet()), "/tmp/表/ソ_new");
}

// Each test gets a fresh temporary folder and an empty recording host.
class NamingActionsTest : public ::testing::Test {
protected:
    TTempDir Dir;
    TRecordingHost Host;
};

// Both calls overwrite the field without a question, and each records its own SetOutputName.
TEST_F(NamingActionsTest, AutoSetReplacesWhateverTheOutputHeld) {
    Host.InputName = Dir.Write("memo.txt", "x");
    Host.OutputName = "typed by the user";
    // No refusal; the name is derived from the input, in the input's folder.
    const TNamingOutcome derived{std::nullopt, Dir.Path("memo_new.txt")};
    EXPECT_EQ(AutoSetOutputName(Host), derived);
    EXPECT_EQ(AutoSetOutputName(Host), derived);
    EXPECT_EQ(Host.OutputName, Dir.Path("memo_new.txt"));
    EXPECT_EQ(Host.Effects, (Effects{"SetOutputName " + Dir.Path("memo_new.txt"),
                                     "SetOutputName " + Dir.Path("memo_new.txt")}));
}

// The check and the rule alone, for callers that present the name and the refusal themselves.
TEST_F(NamingActionsTest, CheckedDerivationOfANameAlone) {
    // Only the check and the name: there is no host, so no sound or notice. A folder fails as a
    // missing input file, and an empty name fails as a missing name.
    const std::string memo = Dir.Write("memo.txt", "x");
    std::filesystem::create_directory(Dir.Path("folder"));
    EXPECT_EQ(DeriveCheckedOutputName(memo),
              (TNamingOutcome{std::nullopt, Dir.Path("memo_new.txt")}));
    EXPECT_EQ(DeriveCheckedOutputName(Dir.Path("folder")),
              (TNamingOutcome{TRefusal::InputFileMissing, ""}));
    EXPECT_EQ(DeriveCheckedOutputName(""), (TNamingOutcome{TRefusal::InputNameMissing, ""}));
}

// Each refusal beeps before its notice, and none of them touches the output field, which still
// holds "kept".
TEST_F(NamingActionsTest, AutoSetRefusesWithTheDefaultBeep) {
    std::filesystem::create_directory(Dir.Path("folder"));
    Host.OutputName = "kept";
    const Effects missing = {"MakeSound Default",
                             "ShowNotice " + std::string(texts::InputFileMissing)};
    for (const std::string& name : {Dir.Path("missing.txt"), Dir.Path("folder")}) {
        // Effects are cleared for each name, so the comparison sees that name's effects alone.
        Host.Effects.clear();
        Host.InputName = name;
        EXPECT_EQ(AutoSetOutputName(Host), (TNamingOutcome{TRefusal::InputFileMissing, ""}));
        EXPECT_EQ(Host.Effects, missing) << name;
    }
    Host.Effects.clear();
    Host.InputName = "";
    EXPECT_EQ(AutoSetOutputName(Host), (TNamingOutcome{TRefusal::InputNameMissing, ""}));
    EXPECT_EQ(Host.Effects,
              (Effects{"MakeSound Default", "ShowNotice " + std::string(texts::InputNameMissing)}));
    EXPECT_EQ(Host.OutputName, "kept");
}

// The name is derived even though the input does not exist. A single space already counts as
// filled, so the second call changes nothing and records nothing.
TEST_F(NamingActionsTest, FillEmptyFillsOnlyAnEmptyFieldAndChecksNothing) {
    Host.InputName = Dir.Path("no such folder");
    FillEmptyOutputName(Host);
    EXPECT_EQ(Host.OutputName, Dir.Path("no such folder_new"));
    EXPECT_EQ(Host.Effects, Effects{"SetOutputName " + Dir.Path("no such folder_new")});

    Host.Effects.clear();
    Host.OutputName = " ";
    FillEmptyOutputName(Host);
    EXPECT_EQ(Host.OutputName, " ");
    EXPECT_TRUE(Host.Effects.empty());
}

}  // namespace
}  // namespace kalvento
