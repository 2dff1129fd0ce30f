/*
 * Checks line-break style detection. DetectLineBreakStyle is run on a fixed-size sample from a
 * table of cases, each both without lead bytes and with Shift_JIS. AnalyseLineBreaks is run on
 * real files through a recording host, and its outcome is compared together with the sounds and
 * notices it caused. It must leave the file's bytes, modification time and descriptors as they
 * were. Refusals use the default sound, and a file that cannot be opened makes it throw without
 * any effect.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/actions/CoreTexts.h"
#include "core/actions/LineBreakAnalysis.h"
#include "core/file/FileErrors.h"
#include "core/file/TextFileWriter.h"
#include "tests/support/CaseName.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::OpenDescriptorCount;
using testing::TRecordingHost;
using testing::TTempDir;
using Verdict = std::optional<TLineBreakStyle>;
using Effects = std::vector<std::string>;
using enum TLineBreakStyle;

// The two lead byte sets the cases use: none at all, and Shift_JIS.
constexpr TLeadByteSet NoLeadBytes;
constexpr TLeadByteSet ShiftJis = TLeadByteSet::ShiftJis();

// The sample the reader gives for a file without 0x1A: its first 83 bytes, then EndMark.
std::string SampleOf(std::string content) {
    // Cuts the content to the sample size, then fills the rest with 0x1A. With a size of 83,
    // "abc\n" becomes those 4 bytes followed by 79 end marks.
    content.resize(std::min(content.size(), AnalysisSampleSize));
    content.append(AnalysisSampleSize - content.size(), '\x1A');
    return content;
}

// The verdict expected for the same sample without lead bytes and with Shift_JIS; nullopt means no
// style is found.
struct TDetectCase {
    const char* Name;
    friend void PrintTo(const TDetectCase& c, std::ostream* out) { *out << c.Name; }
    std::string Content;
    Verdict WithoutLeadBytes;
    Verdict WithShiftJis;
};

class DetectLineBreakStyleTest : public ::testing::TestWithParam<TDetectCase> {};

TEST_P(DetectLineBreakStyleTest, GivesTheVerdict) {
    const std::string sample = SampleOf(GetParam().Content);
    EXPECT_EQ(DetectLineBreakStyle(sample, NoLeadBytes), GetParam().WithoutLeadBytes);
    EXPECT_EQ(DetectLineBreakStyle(sample, ShiftJis), GetParam().WithShiftJis);
}

// With 81 bytes before it, a CRLF falls on the 82nd and 83rd bytes, both inside the sample. With
// 82 before it, only the CR is inside, so the sample shows a lone CR.
const std::string x81(81, 'x');
const std::string x82(82, 'x');

// Under Shift_JIS, 0x82 before CR is a single lead, so the CR is its trail and only the LF counts,
// giving Unix. In "\x81\nz" the LF is a trail, so no break remains. Two 0x82 bytes pair with each
// other and leave the CR standing. A NUL before any break gives no verdict.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectLineBreakStyleTest,
    ::testing::Values(
        TDetectCase{"Empty", "", std::nullopt, std::nullopt},
        TDetectCase{"CrLfBesideLf", "a\nb\r\nc", MsDos, MsDos},
        TDetectCase{"CrBesideLf", "a\rb\nc", Macintosh, Macintosh},
        TDetectCase{"LfCrIsMacintosh", "a\n\rb", Macintosh, Macintosh},
        TDetectCase{"LfOnly", "abc\n", Unix, Unix}, TDetectCase{"OneLf", "\n", Unix, Unix},
        TDetectCase{"OneCr", "\r", Macintosh, Macintosh},
        TDetectCase{"CrLfAt82And83", x81 + "\r\n", MsDos, MsDos},
        TDetectCase{"CrLfAt83And84", x82 + "\r\n", Macintosh, Macintosh},
        TDetectCase{"BreakBeyond83", std::string(90, 'x') + "\r\n", std::nullopt, std::nullopt},
        TDetectCase{"NulBeforeBreak", std::string("a\0b\0\r\0\n\0", 8), std::nullopt, std::nullopt},
        TDetectCase{"NulFirst", std::string("\0\r\n", 3), std::nullopt, std::nullopt},
        TDetectCase{"UtfFullStopBeforeCrLf", "\xE3\x80\x82\r\nabc", MsDos, Unix},
        TDetectCase{"ShiftJisCharacterBeforeCrLf", "\x82\xA0\r\n", MsDos, MsDos},
        TDetectCase{"EvenLeadRunBeforeCr", "\x82\x82\rz", Macintosh, Macintosh},
        TDetectCase{"TrailLfOnlyBreak", "\x81\nz", Unix, std::nullopt}),
    testing::TCaseName());

// The analysis on real files, through the host.
class AnalyseLineBreaksTest : public ::testing::Test {
protected:
    // What one analysis returned, and what it told the user on the way.
    struct TAnalysed {
        // What AnalyseLineBreaks returned: a refusal or a verdict.
        TAnalysisOutcome Outcome;
        // The host's effects, in the order they happened.
        Effects Told;
        // Equality compares the outcome and the effects.
        friend bool operator==(const TAnalysed&, const TAnalysed&) = default;
        // Failure messages show only the effects.
        friend void PrintTo(const TAnalysed& a, std::ostream* out) {
            *out << ::testing::PrintToString(a.Told);
        }
    };

    // Clears the host's effects first, so the result holds only this call's sound and notice.
    TAnalysed Analyse(const std::string& name, const TLeadByteSet& leadBytes = NoLeadBytes) {
        Host.Effects.clear();
        Host.InputName = name;
        const TAnalysisOutcome outcome = AnalyseLineBreaks(Host, leadBytes);
        return {outcome, Host.Effects};
    }

    // A verdict with no refusal, told by an information sound and then a notice holding the
    // verdict's text.
    static TAnalysed Told(const Verdict& verdict) {
        return {{std::nullopt, verdict},
                {"MakeSound Information", "ShowNotice " + texts::AnalysisVerdict(verdict)}};
    }

    // A refusal with no verdict, told by the default sound and then the given text.
    static TAnalysed Refused(TRefusal refusal, std::string_view text) {
        return {{refusal, std::nullopt}, {"MakeSound Default", "ShowNotice " + std::string(text)}};
    }

    // googletest builds a new fixture for each test, so every test gets its own folder and host.
    TTempDir Dir;
    TRecordingHost Host;
};

TEST_F(AnalyseLineBreaksTest, TellsTheVerdictAndTouchesNothingElse) {
    const std::string name = Dir.Write("in.txt", "one\r\ntwo\r\n");
    // An unchanged modification time shows the analysis did not rewrite the file.
    const auto before = std::filesystem::last_write_time(name);
    const int descriptors = OpenDescriptorCount();
    EXPECT_EQ(Analyse(name), Told(MsDos));
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(std::filesystem::last_write_time(name), before);
    EXPECT_EQ(testing::ReadBytes(name), "one\r\ntwo\r\n");
}

TEST_F(AnalyseLineBreaksTest, ReadsOnlyTheFirst83Bytes) {
    EXPECT_EQ(Analyse(Dir.Write("a.txt", x81 + "\r\n")), Told(MsDos));
    EXPECT_EQ(Analyse(Dir.Write("b.txt", x82 + "\r\n")), Told(Macintosh));
}

TEST_F(AnalyseLineBreaksTest, NothingAfterAnEndMarkCounts) {
    // The 0x1A right after "ab" ends the text, so the CRLFs after it are never seen.
    EXPECT_EQ(Analyse(Dir.Write("in.txt", "ab\x1A\r\ncd\r\n")), Told(std::nullopt));
}

TEST_F(AnalyseLineBreaksTest, UsesTheGivenLeadBytes) {
    const std::string name = Dir.Write("in.txt", "\xE3\x80\x82\r\n");
    // The same bytes give MsDos without lead bytes; under Shift_JIS the CR is a trail, so only the
    // LF counts.
    EXPECT_EQ(Analyse(name, ShiftJis), Told(Unix));
}

TEST_F(AnalyseLineBreaksTest, RefusesWithTheDefaultBeep) {
    std::filesystem::create_directory(Dir.Path("folder"));
    // An empty name is a missing name, while a missing file and a folder are both a missing input
    // file.
    EXPECT_EQ(Analyse(""), Refused(TRefusal::InputNameMissing, texts::InputNameMissing));
    EXPECT_EQ(Analyse(Dir.Path("missing.txt")),
              Refused(TRefusal::InputFileMissing, texts::InputFileMissing));
    EXPECT_EQ(Analyse(Dir.Path("folder")),
              Refused(TRefusal::InputFileMissing, texts::InputFileMissing));
}

TEST_F(AnalyseLineBreaksTest, FileThatCannotBeOpenedFailsWithoutAWord) {
    const std::string name = Dir.Write("in.txt", "held\n");
    // While the writer holds the file, the analysis's open fails with code 32.
    TTextFileWriter holder;
    holder.CreateForWriting(name);
    const int descriptors = OpenDescriptorCount();
    try {
        Analyse(name);
        FAIL() << "the analysis did not fail";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), 32);
    }
    // The failure comes only as the exception: no sound and no notice.
    EXPECT_TRUE(Host.Effects.empty());
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

}  // namespace
}  // namespace kalvento
