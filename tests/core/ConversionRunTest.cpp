#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ConversionRun.h"
#include "CoreTexts.h"
#include "FileErrors.h"
#include "RecordingHost.h"
#include "TempDir.h"

namespace kalvento {
namespace {

using testing::OpenDescriptorCount;
using testing::ReadBytes;
using testing::RefusalCalls;
using testing::TRecordingHost;
using testing::TTempDir;
using Calls = std::vector<std::string>;

const std::string ShowComplete = "ShowNotice " + std::string(texts::RunComplete);

class ConversionRunTest : public ::testing::Test {
protected:
    // Runs with the names given relative to the test's folder; an empty name stays empty.
    void Run(const std::string& input, const std::string& output) {
        Host.InputName = input.empty() ? "" : Dir.Path(input);
        Host.OutputName = output.empty() ? "" : Dir.Path(output);
        RunConversion(Host);
    }

    // The calls after the opening ClearStopRequest and the two name reads.
    Calls CallsAfterNames() const {
        return Calls(Host.Calls.begin() + std::min<std::size_t>(3, Host.Calls.size()),
                     Host.Calls.end());
    }

    TTempDir Dir;
    TRecordingHost Host;
};

struct TRefusalCase {
    const char* Name;
    friend void PrintTo(const TRefusalCase& c, std::ostream* out) { *out << c.Name; }
    std::string Input;
    std::string Output;
    Calls Expected;
};

class RefusalTest : public ConversionRunTest, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(RefusalTest, RefusesInOrderAndTouchesNothing) {
    Dir.Write("exists.txt", "data");
    std::filesystem::create_directory(Dir.Path("folder"));
    Run(GetParam().Input, GetParam().Output);
    EXPECT_EQ(Host.Calls, GetParam().Expected);
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("out.txt")));
}

Calls Concat(Calls head, const Calls& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

const Calls Start = {"ClearStopRequest", "GetInputName"};
const Calls BothNames = {"ClearStopRequest", "GetInputName", "GetOutputName"};

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        TRefusalCase{"BothEmpty", "", "",
                     Concat(Start, RefusalCalls("Warning", texts::InputNameMissing))},
        TRefusalCase{"InputEmpty", "", "out.txt",
                     Concat(Start, RefusalCalls("Warning", texts::InputNameMissing))},
        TRefusalCase{"OutputEmptyComesBeforeMissingInput", "missing.txt", "",
                     Concat(BothNames, RefusalCalls("Question", texts::OutputNameMissing))},
        TRefusalCase{"SameNamesComeBeforeMissingInput", "out.txt", "out.txt",
                     Concat(BothNames, RefusalCalls("Question", texts::SameNames))},
        TRefusalCase{"InputMissing", "missing.txt", "out.txt",
                     Concat(BothNames, RefusalCalls("Question", texts::InputFileMissing))},
        TRefusalCase{"InputIsAFolder", "folder", "out.txt",
                     Concat(BothNames, RefusalCalls("Question", texts::InputFileMissing))},
        TRefusalCase{"OnlySpacesIsAName", "   ", "out.txt",
                     Concat(BothNames, RefusalCalls("Question", texts::InputFileMissing))}),
    testing::TCaseName());

class OverwriteTest : public ConversionRunTest,
                      public ::testing::WithParamInterface<TQuestionAnswer> {};

TEST_P(OverwriteTest, ReplacesAnExistingOutputOnlyAfterYes) {
    Dir.Write("in.txt", "new\n");
    const std::string output = Dir.Write("out.txt", "old");
    Host.Answers = {GetParam()};
    Run("in.txt", "out.txt");

    const Calls question = {"MakeSound Question",
                            "AskYesNo " + output + " は既に存在します。\r\n上書きしますか？"};
    const Calls after = CallsAfterNames();
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(Calls(after.begin(), after.begin() + 2), question);
    if (GetParam() == TQuestionAnswer::Yes) {
        EXPECT_EQ(ReadBytes(output), "new\r\n");
        EXPECT_EQ(after.back(), "SetRunning 0");
    } else {
        EXPECT_EQ(ReadBytes(output), "old");
        EXPECT_EQ(after, Concat(question, {"SetRunning 0"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, OverwriteTest,
                         ::testing::Values(TQuestionAnswer::Yes, TQuestionAnswer::No,
                                           TQuestionAnswer::Closed));

TEST_F(ConversionRunTest, CompleteRunReportsInOrder) {
    Dir.Write("in.txt", "abcd");
    const int descriptors = OpenDescriptorCount();
    Run("in.txt", "out.txt");
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(
        CallsAfterNames(),
        (Calls{"SetRunning 1", "GetOutputStyle", "ShowProgress 0", "SetStatusText 変換中　",
               "ShowProgress 25", "ShowProgress 50", "ShowProgress 75", "ShowProgress 100",
               "SetStatusText 変換終了", "MakeSound Information", ShowComplete, "SetRunning 0"}));
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), "abcd");
    EXPECT_EQ(Host.EventRounds, 4);
}

TEST_F(ConversionRunTest, ProgressOfThreeBytes) {
    Dir.Write("in.txt", "xyz");
    Run("in.txt", "out.txt");
    EXPECT_EQ(Host.Progress, (std::vector<int>{0, 33, 66, 100}));
}

TEST_F(ConversionRunTest, EmptyInputMakesAnEmptyOutputAndCompletes) {
    Dir.Write("in.txt", "");
    Run("in.txt", "out.txt");
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), "");
    EXPECT_EQ(Host.Progress, std::vector<int>{0});
    EXPECT_EQ(Host.Status, "変換終了");
    EXPECT_EQ(Host.Calls.back(), "SetRunning 0");
    EXPECT_EQ(Host.Calls.end()[-2], ShowComplete);
}

TEST_F(ConversionRunTest, EndMarkEndsTheInput) {
    Dir.Write("in.txt",
              "0123\n56789\x1A"
              "abcdefghi");
    Run("in.txt", "out.txt");
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), "0123\r\n56789");
    EXPECT_EQ(Host.Progress.back(), 50);
    EXPECT_EQ(Host.Status, "変換終了");
}

// The LF of a pair is counted but writes nothing, so no events follow it.
TEST_F(ConversionRunTest, LfOfAPairIsCountedButHandsNoEvents) {
    Dir.Write("in.txt", "a\r\nb");
    Host.Style = TLineBreakStyle::Unix;
    Run("in.txt", "out.txt");
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), "a\nb");
    EXPECT_EQ(Host.Progress, (std::vector<int>{0, 25, 50, 75, 100}));
    EXPECT_EQ(Host.EventRounds, 3);
}

TEST_F(ConversionRunTest, NamesThatDifferInCaseAreDifferentFiles) {
    Dir.Write("Memo.txt", "M\n");
    Dir.Write("memo.txt", "m\n");
    Host.Answers = {TQuestionAnswer::Yes};
    Run("Memo.txt", "memo.txt");
    EXPECT_EQ(ReadBytes(Dir.Path("memo.txt")), "M\r\n");
    EXPECT_EQ(ReadBytes(Dir.Path("Memo.txt")), "M\n");
}

struct TStopCase {
    const char* Name;
    friend void PrintTo(const TStopCase& c, std::ostream* out) { *out << c.Name; }
    int StopInEventRound;
    std::string Written;
    int LastProgress;
};

class StopTest : public ConversionRunTest, public ::testing::WithParamInterface<TStopCase> {};

// The byte at which the stop is seen is counted but not written.
TEST_P(StopTest, KeepsWhatWasConvertedBeforeTheStop) {
    Dir.Write("in.txt", "abcdefghij");
    Host.StopInEventRound = GetParam().StopInEventRound;
    const int descriptors = OpenDescriptorCount();
    Run("in.txt", "out.txt");
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), GetParam().Written);
    const Calls after = CallsAfterNames();
    const Calls ending = {"ShowProgress " + std::to_string(GetParam().LastProgress),
                          "MakeSound Information", "ShowProgress 0",
                          "SetStatusText 変換を中止しました。", "SetRunning 0"};
    ASSERT_GE(after.size(), ending.size());
    EXPECT_EQ(Calls(after.end() - static_cast<long>(ending.size()), after.end()), ending);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopTest,
                         ::testing::Values(TStopCase{"AfterFirstByte", 1, "a", 20},
                                           TStopCase{"InTheMiddle", 3, "abc", 40},
                                           TStopCase{"AfterTheLastByte", 10, "abcdefghij", 100}),
                         testing::TCaseName());

// A host may have its events handled after every n-th written byte; a stop then comes in the
// round after that byte, and is seen at the next byte read.
TEST_F(ConversionRunTest, EventsComeAfterEveryNthWrittenByteWhenTheHostAsks) {
    Dir.Write("in.txt", "abc\r\ndefghij");
    Host.EventsInterval = 3;
    Host.StopInEventRound = 2;
    Run("in.txt", "out.txt");
    EXPECT_EQ(Host.EventRounds, 2);
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), "abc\r\nde");
    EXPECT_EQ(Host.Status, "変換を中止しました。");
}

struct TFailureCase {
    const char* Name;
    friend void PrintTo(const TFailureCase& c, std::ostream* out) { *out << c.Name; }
    std::string Output;  // relative to the test's folder unless it starts with '/'
    bool Asked;
    int ErrorCode;
};

class RunFailureTest : public ConversionRunTest,
                       public ::testing::WithParamInterface<TFailureCase> {};

// Every failure returns the window to idle, closes every file and keeps the input intact.
TEST_P(RunFailureTest, ReportsTheFailureAndLeavesEverythingSound) {
    const std::string content = "first line\nsecond line\n";
    const std::string input = Dir.Write("in.txt", content);
    std::filesystem::create_directory(Dir.Path("folder"));
    std::filesystem::create_symlink(input, Dir.Path("link.txt"));
    std::filesystem::create_hard_link(input, Dir.Path("hard.txt"));
    const int descriptors = OpenDescriptorCount();
    if (GetParam().Asked) {
        Host.Answers = {TQuestionAnswer::Yes};
    }
    const std::string output = GetParam().Output;
    Host.InputName = input;
    Host.OutputName = output.front() == '/' ? output : Dir.Path(output);
    try {
        RunConversion(Host);
        FAIL() << "the run did not fail";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), GetParam().ErrorCode);
        EXPECT_EQ(error.what(), InOutErrorMessage(GetParam().ErrorCode));
    }
    EXPECT_TRUE(Host.Answers.empty());
    EXPECT_EQ(Host.Calls.back(), "SetRunning 0");
    EXPECT_FALSE(Host.Running);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(ReadBytes(input), content);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunFailureTest,
    ::testing::Values(TFailureCase{"MissingFolder", "no/out.txt", false, 3},
                      TFailureCase{"FolderAsOutput", "folder", false, 5},
                      TFailureCase{"FullDevice", "/dev/full", true, 28},
                      TFailureCase{"InputThroughDotSlash", "./in.txt", true, 32},
                      TFailureCase{"InputThroughParent", "folder/../in.txt", true, 32},
                      TFailureCase{"InputThroughSymlink", "link.txt", true, 32},
                      TFailureCase{"InputThroughHardLink", "hard.txt", true, 32}),
    testing::TCaseName());

// A host whose event round fails: the run must still close its files and write what it had.
class FailingEventsHost : public TRecordingHost {
public:
    void ProcessPendingEvents() override {
        TRecordingHost::ProcessPendingEvents();
        if (EventRounds == 200) {
            throw std::runtime_error("events failed");
        }
    }
};

TEST(ConversionRunCleanUp, FailureMidRunWritesWhatWasConvertedAndClosesAll) {
    const TTempDir dir;
    FailingEventsHost host;
    host.InputName = dir.Write("in.txt", std::string(300, 'q'));
    host.OutputName = dir.Path("out.txt");
    const int descriptors = OpenDescriptorCount();
    EXPECT_THROW(RunConversion(host), std::runtime_error);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(host.Calls.back(), "SetRunning 0");
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")),
              std::string(80, 'q') + "\r\n" + std::string(80, 'q') + "\r\n" + std::string(40, 'q'));
}

}  // namespace
}  // namespace kalvento
