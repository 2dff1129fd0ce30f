#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/actions/ConversionRun.h"
#include "core/actions/CoreTexts.h"
#include "core/file/FileErrors.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConvertWhole.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::OpenDescriptorCount;
using testing::ReadBytes;
using testing::RefusalEffects;
using testing::TRecordingHost;
using testing::TTempDir;
using Effects = std::vector<std::string>;

const std::string ShowComplete = "ShowNotice " + std::string(texts::RunComplete);

class ConversionRunTest : public ::testing::Test {
protected:
    // Runs with the names given relative to the test's folder; an empty name stays empty.
    TRunOutcome Run(const std::string& input, const std::string& output) {
        Host.InputName = input.empty() ? "" : Dir.Path(input);
        Host.OutputName = output.empty() ? "" : Dir.Path(output);
        return RunConversion(Host);
    }

    TTempDir Dir;
    TRecordingHost Host;
};

struct TRefusalCase {
    const char* Name;
    friend void PrintTo(const TRefusalCase& c, std::ostream* out) { *out << c.Name; }
    std::string Input;
    std::string Output;
    TRefusal Refusal;
    const char* Sound;
    std::string_view Text;
};

class RefusalTest : public ConversionRunTest, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(RefusalTest, RefusesInOrderAndTouchesNothing) {
    Dir.Write("exists.txt", "data");
    std::filesystem::create_directory(Dir.Path("folder"));
    const TRefusalCase& c = GetParam();
    EXPECT_EQ(Run(c.Input, c.Output), TRunOutcome::Refused(c.Refusal));
    EXPECT_EQ(Host.Effects, RefusalEffects(c.Sound, c.Text));
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("out.txt")));
}

using enum TRefusal;

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(TRefusalCase{"BothEmpty", "", "", InputNameMissing, "Warning",
                                   texts::InputNameMissing},
                      TRefusalCase{"InputEmpty", "", "out.txt", InputNameMissing, "Warning",
                                   texts::InputNameMissing},
                      TRefusalCase{"OutputEmptyComesBeforeMissingInput", "missing.txt", "",
                                   OutputNameMissing, "Question", texts::OutputNameMissing},
                      TRefusalCase{"SameNamesComeBeforeMissingInput", "out.txt", "out.txt",
                                   SameNames, "Question", texts::SameNames},
                      TRefusalCase{"InputMissing", "missing.txt", "out.txt", InputFileMissing,
                                   "Question", texts::InputFileMissing},
                      TRefusalCase{"InputIsAFolder", "folder", "out.txt", InputFileMissing,
                                   "Question", texts::InputFileMissing},
                      TRefusalCase{"OnlySpacesIsAName", "   ", "out.txt", InputFileMissing,
                                   "Question", texts::InputFileMissing}),
    testing::TCaseName());

class OverwriteTest : public ConversionRunTest,
                      public ::testing::WithParamInterface<TQuestionAnswer> {};

TEST_P(OverwriteTest, ReplacesAnExistingOutputOnlyAfterYes) {
    Dir.Write("in.txt", "new\n");
    const std::string output = Dir.Write("out.txt", "old");
    Host.Answers = {GetParam()};
    const TRunOutcome outcome = Run("in.txt", "out.txt");

    const Effects question = {"MakeSound Question",
                              "AskYesNo " + output + " は既に存在します。\r\n上書きしますか？"};
    const Effects& after = Host.Effects;
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(Effects(after.begin(), after.begin() + 2), question);
    EXPECT_EQ(after.back(), "SetRunning 0");
    if (GetParam() == TQuestionAnswer::Yes) {
        EXPECT_EQ(outcome.End, TRunEnd::Completed);
        EXPECT_EQ(ReadBytes(output), "new\r\n");
    } else {
        EXPECT_EQ(outcome, (TRunOutcome{TRunEnd::Declined, std::nullopt}));
        EXPECT_EQ(ReadBytes(output), "old");
        EXPECT_EQ(after.size(), 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, OverwriteTest,
                         ::testing::Values(TQuestionAnswer::Yes, TQuestionAnswer::No,
                                           TQuestionAnswer::Closed));

TEST_F(ConversionRunTest, CompleteRunReportsInOrder) {
    Dir.Write("in.txt", "abcd");
    const int descriptors = OpenDescriptorCount();
    Host.StopFlag = true;  // left over from the run before: every run starts afresh
    EXPECT_EQ(Run("in.txt", "out.txt"), (TRunOutcome{TRunEnd::Completed, std::nullopt}));
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(Host.Effects, (Effects{"SetRunning 1", "ShowProgress 0", "SetStatusText 変換中　",
                                     "ShowProgress 25", "ShowProgress 50", "ShowProgress 75",
                                     "ShowProgress 100", "SetStatusText 変換終了",
                                     "MakeSound Information", ShowComplete, "SetRunning 0"}));
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), "abcd");
    EXPECT_EQ(Host.EventRounds, 4);
}

TEST_F(ConversionRunTest, ProgressOfThreeBytes) {
    Dir.Write("in.txt", "xyz");
    Run("in.txt", "out.txt");
    EXPECT_EQ(Host.Progress, (std::vector<int>{0, 33, 66, 100}));
}

// A FIFO has no size: while its writer pauses the gauge stays at 0, and it shows 100 only once
// the end of the input has been read.
TEST_F(ConversionRunTest, FifoShowsNoProgressBeforeItsEnd) {
    const std::string fifo = Dir.Path("in.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // opening by name never waits
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "first\n", 6), 6);
    std::vector<int> duringThePause;
    Host.OnEventRound = [&](int) {
        int waiting = -1;
        if (writer < 0 || ::ioctl(writer, FIONREAD, &waiting) != 0 || waiting != 0) {
            return;
        }
        duringThePause = Host.Progress;  // the run has taken the first line and waits for more
        EXPECT_EQ(::write(writer, "second", 6), 6);
        ::close(writer);
        writer = -1;
    };
    EXPECT_EQ(Run("in.txt", "out.txt"), (TRunOutcome{TRunEnd::Completed, std::nullopt}));
    EXPECT_EQ(duringThePause, std::vector<int>{0});
    EXPECT_EQ(Host.Progress, (std::vector<int>{0, 100}));
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), "first\r\nsecond");
}

// A stop while the reader waits for the FIFO's writer ends the run there: what came is written,
// and the gauge goes back to 0 without showing 100, since the input's end was never read.
TEST_F(ConversionRunTest, AStopWhileAFifoWaitsNeverShowsItsEnd) {
    const std::string fifo = Dir.Path("in.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "first\n", 6), 6);
    Host.EventsInterval = 1 << 20;  // no round between the bytes: every round is one of the wait
    Host.OnEventRound = [&](int) {
        int waiting = -1;
        if (::ioctl(writer, FIONREAD, &waiting) == 0 && waiting == 0) {
            Host.StopFlag = true;  // the first line is taken, and the run waits for more
        }
    };
    EXPECT_EQ(Run("in.txt", "out.txt").End, TRunEnd::Stopped);
    ::close(writer);
    EXPECT_EQ(Host.Progress, (std::vector<int>{0, 0}));
    EXPECT_EQ(Host.Status, "変換を中止しました。");
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), "first\r\n");
}

TEST_F(ConversionRunTest, EmptyInputMakesAnEmptyOutputAndCompletes) {
    Dir.Write("in.txt", "");
    Run("in.txt", "out.txt");
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), "");
    EXPECT_EQ(Host.Progress, std::vector<int>{0});
    EXPECT_EQ(Host.Status, "変換終了");
    EXPECT_EQ(Host.Effects.back(), "SetRunning 0");
    EXPECT_EQ(Host.Effects.end()[-2], ShowComplete);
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
    EXPECT_EQ(Run("in.txt", "out.txt").End, TRunEnd::Stopped);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(ReadBytes(Dir.Path("out.txt")), GetParam().Written);
    const Effects& after = Host.Effects;
    const Effects ending = {"ShowProgress " + std::to_string(GetParam().LastProgress),
                            "MakeSound Information", "ShowProgress 0",
                            "SetStatusText 変換を中止しました。", "SetRunning 0"};
    ASSERT_GE(after.size(), ending.size());
    EXPECT_EQ(Effects(after.end() - static_cast<long>(ending.size()), after.end()), ending);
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

// Characters found per file: a text taken for UTF-8 while it is converted, which shows itself
// Shift-JIS only after a stop, keeps nothing of what was folded as UTF-8, since that is no
// beginning of its conversion; a text that is UTF-8 keeps what was converted.
TEST_F(ConversionRunTest, AStopWhileTheTextIsTakenForUtf8KeepsOnlyABeginningOfItsConversion) {
    std::string line = "a";
    for (int character = 0; character < 50; ++character) {
        line += "\xC3\xA9";  // é in UTF-8, two half-width katakana in Shift-JIS
    }
    std::string utf8;
    while (utf8.size() < 300000) {
        utf8 += line + "\r\n";
    }
    const std::string shiftJis = utf8 + "\x82\xA0\r\n";
    for (const auto& [text, characters] :
         {std::pair{utf8, TCharacterSet::Utf8}, std::pair{shiftJis, TCharacterSet::ShiftJis}}) {
        TRecordingHost host;
        host.InputName = Dir.Write("in.txt", text);
        host.OutputName = Dir.Path(characters == TCharacterSet::Utf8 ? "utf8.txt" : "sjis.txt");
        host.EventsInterval = 1000;
        host.StopInEventRound = 100;  // a third of the way
        EXPECT_EQ(RunConversion(host, {.BlockSize = 64 * 1024,
                                       .WholeCharacters = TCharacterSet::Utf8,
                                       .FindCharacters = true})
                      .End,
                  TRunEnd::Stopped);
        const std::string kept = ReadBytes(host.OutputName);
        const std::string whole =
            testing::ConvertWholeCharacters(text, TLineBreakStyle::MsDos, characters);
        EXPECT_EQ(whole.substr(0, kept.size()), kept);
        EXPECT_EQ(kept.empty(), characters == TCharacterSet::ShiftJis) << kept.size();
    }
}

// What a run left behind: its output, every percentage it showed, its rounds of events.
struct TRunTrace {
    std::string Output;
    std::vector<int> Progress;
    int EventRounds = 0;
    std::string Status;
    friend bool operator==(const TRunTrace&, const TRunTrace&) = default;
    friend void PrintTo(const TRunTrace& t, std::ostream* out) {
        *out << t.Output.size() << " bytes, " << t.Progress.size() << " percentages, "
             << t.EventRounds << " rounds, " << t.Status;
    }
};

TRunTrace TraceRun(const std::string& content, std::size_t blockSize, int stopInRound) {
    const TTempDir dir;
    TRecordingHost host;
    host.InputName = dir.Write("in.txt", content);
    host.OutputName = dir.Path("out.txt");
    host.EventsInterval = 1000;
    host.StopInEventRound = stopInRound;
    RunConversion(host, {.BlockSize = blockSize});
    return {ReadBytes(host.OutputName), host.Progress, host.EventRounds, host.Status};
}

class BlockSizeTest : public ::testing::TestWithParam<std::size_t> {};

// The block size of the reads and writes changes the speed and nothing else: the same output,
// the same percentages at the same bytes, the same rounds of events, the same stop.
TEST_P(BlockSizeTest, ChangesNothingButTheSpeed) {
    std::string text;
    for (int line = 0; text.size() < 300000; ++line) {
        text.append(static_cast<std::size_t>(line * 37 % 190), static_cast<char>('a' + line % 26));
        text += line % 3 == 0 ? "\r\n" : line % 3 == 1 ? "\n" : "\r";
    }
    for (const std::size_t size : {1, 127, 128, 129, 300000}) {
        const std::string content = text.substr(0, size);
        const TRunTrace windows = TraceRun(content, TextBufferSize, 0);
        EXPECT_EQ(windows.Output, testing::ConvertWhole(content)) << size;
        EXPECT_EQ(TraceRun(content, GetParam(), 0), windows) << size;
    }
    const TRunTrace stopped = TraceRun(text, TextBufferSize, 3);
    EXPECT_EQ(stopped.Status, "変換を中止しました。");
    EXPECT_EQ(TraceRun(text, GetParam(), 3), stopped);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockSizeTest, ::testing::Values(1, 127, 129, 4096, 65536));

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
    EXPECT_EQ(host.Effects.back(), "SetRunning 0");
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")),
              std::string(80, 'q') + "\r\n" + std::string(80, 'q') + "\r\n" + std::string(40, 'q'));
}

}  // namespace
}  // namespace kalvento
