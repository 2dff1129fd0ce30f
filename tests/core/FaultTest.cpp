// Bad luck and bad input through the real file layer. After each: the input byte for byte as it
// was, the failure as numbered, the window's state back to idle, no descriptor left open.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/actions/ConversionRun.h"
#include "core/actions/CoreTexts.h"
#include "core/actions/OutputNaming.h"
#include "core/convert/LineBreakConverter.h"
#include "core/file/FileErrors.h"
#include "core/file/TextFileReader.h"
#include "core/file/TextFileWriter.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConvertWhole.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::OpenDescriptorCount;
using testing::ReadBytes;
using testing::TRecordingHost;
using testing::TSmallDisk;
using testing::TTempDir;

using testing::ConvertWhole;

std::string SomeText(std::size_t size) {
    std::string text;
    for (std::size_t line = 0; text.size() < size; ++line) {
        text.append(20 + line % 90, static_cast<char>('a' + line % 26));
        text += line % 2 == 0 ? "\n" : "\r\n";
    }
    text.resize(size);
    return text;
}

// Runs the conversion; the number of the file failure it raised, or none.
std::optional<int> RunAndCatch(TConversionHost& host, const TConversionSettings& settings = {}) {
    try {
        RunConversion(host, settings);
    } catch (const EInOutError& failure) {
        EXPECT_EQ(failure.what(), InOutErrorMessage(failure.ErrorCode()));
        return failure.ErrorCode();
    }
    return std::nullopt;
}

class FaultTest : public ::testing::Test {
protected:
    void SetUp() override { FDescriptors = OpenDescriptorCount(); }

    // What every fault must leave behind.
    void ExpectSound(const std::string& input, const std::string& content) {
        EXPECT_EQ(ReadBytes(input), content);
        ASSERT_FALSE(Host.Effects.empty());
        EXPECT_EQ(Host.Effects.back(), "SetRunning 0");
        EXPECT_EQ(OpenDescriptorCount(), FDescriptors);
    }

    TTempDir Dir;
    TRecordingHost Host;
    int FDescriptors = 0;
};

class FullDiskTest : public FaultTest, public ::testing::WithParamInterface<std::size_t> {};

// Whatever the block, the disk holds a beginning of the conversion when it is full.
TEST_P(FullDiskTest, DiskThatFillsDuringTheCopy) {
    const TSmallDisk disk(Dir.Path("disk"), "64k");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    }
    const std::string content = SomeText(200000);
    const std::string input = Dir.Write("in.txt", content);
    Host.InputName = input;
    Host.OutputName = Dir.Path("disk/out.txt");
    EXPECT_EQ(RunAndCatch(Host, {.BlockSize = GetParam()}), 28);
    ExpectSound(input, content);
    const std::string written = ReadBytes(Host.OutputName);
    EXPECT_GT(written.size(), 0u);
    EXPECT_LE(written.size(), 65536u);
    EXPECT_EQ(written, ConvertWhole(content).substr(0, written.size()));
    EXPECT_EQ(Host.Status, "変換中　");  // no word of its own: the failure speaks
}

// The window's blocks, and kalvento-cli's.
INSTANTIATE_TEST_SUITE_P(Blocks, FullDiskTest, ::testing::Values(128, 65536));

struct TMidwayCase {
    const char* Name;
    friend void PrintTo(const TMidwayCase& c, std::ostream* out) { *out << c.Name; }
    std::function<void(const TTempDir&)> Change;
    bool AtQuestion;  // else between taking the size and opening for the copy
    std::optional<int> Failure;
    std::optional<std::string> Output;  // what the output then holds
    bool Waits = false;                 // the new input keeps the run waiting until a stop
};

class MidwayTest : public FaultTest, public ::testing::WithParamInterface<TMidwayCase> {};

// The input changes after the checks have passed; the output is replaced only by a real copy.
TEST_P(MidwayTest, InputChangesBetweenTheChecksAndTheCopy) {
    const std::string input = Dir.Write("in.txt", "checked\n");
    const std::string output = Dir.Write("out.txt", "old");
    Dir.Write("other.txt", "other\n");
    Host.InputName = input;
    Host.OutputName = output;
    Host.Answers = {TQuestionAnswer::Yes};
    const TMidwayCase& c = GetParam();
    (c.AtQuestion ? Host.OnQuestion : Host.OnFirstProgress) = [&] { c.Change(Dir); };
    Host.StopInEventRound = 50;  // long after any of these inputs has ended, unless it waits
    EXPECT_EQ(RunAndCatch(Host), c.Failure);
    if (!c.Failure) {
        EXPECT_EQ(Host.Status, c.Waits ? "変換を中止しました。" : "変換終了");
    }
    EXPECT_EQ(Host.Effects.back(), "SetRunning 0");
    EXPECT_EQ(OpenDescriptorCount(), FDescriptors);
    EXPECT_EQ(ReadBytes(output), c.Output.value_or("old"));
    EXPECT_EQ(ReadBytes(Dir.Path("other.txt")), "other\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidwayTest,
    ::testing::Values(
        TMidwayCase{"RemovedDuringTheQuestion",
                    [](const TTempDir& d) { std::filesystem::remove(d.Path("in.txt")); }, true, 2,
                    std::nullopt},
        TMidwayCase{"FolderInItsPlace",
                    [](const TTempDir& d) {
                        std::filesystem::remove(d.Path("in.txt"));
                        std::filesystem::create_directory(d.Path("in.txt"));
                    },
                    true, 5, std::nullopt},
        TMidwayCase{"AnotherFileInItsPlace",
                    [](const TTempDir& d) {
                        std::filesystem::copy_file(
                            d.Path("other.txt"), d.Path("in.txt"),
                            std::filesystem::copy_options::overwrite_existing);
                    },
                    true, std::nullopt, "other\r\n"},
        TMidwayCase{"FifoWithoutWriterInItsPlace",
                    [](const TTempDir& d) {
                        std::filesystem::remove(d.Path("in.txt"));
                        ::mkfifo(d.Path("in.txt").c_str(), 0600);
                    },
                    true, std::nullopt, "", true},
        TMidwayCase{"RemovedBeforeTheCopyOpensIt",
                    [](const TTempDir& d) { std::filesystem::remove(d.Path("in.txt")); }, false, 2,
                    std::nullopt}),
    testing::TCaseName());

struct TOutputCase {
    const char* Name;
    friend void PrintTo(const TOutputCase& c, std::ostream* out) { *out << c.Name; }
    std::string Output;  // relative to the test's folder unless it starts with '/'
    bool Asked;          // it exists, so the run asks first
    std::optional<int> Failure;
};

class OutputTest : public FaultTest, public ::testing::WithParamInterface<TOutputCase> {};

// Outputs that cannot be written, or that are the input under another name: the failure as
// numbered, the window idle again, every file closed and the input intact.
TEST_P(OutputTest, FailsAsNumberedAndLeavesEverythingSound) {
    const std::string content = SomeText(1000);
    const std::string input = Dir.Write("in.txt", content);
    std::filesystem::create_directory(Dir.Path("folder"));
    std::filesystem::create_symlink(input, Dir.Path("link.txt"));
    std::filesystem::create_hard_link(input, Dir.Path("hard.txt"));
    ::mkfifo(Dir.Path("fifo").c_str(), 0600);
    const TOutputCase& c = GetParam();
    Host.InputName = input;
    Host.OutputName = c.Output.front() == '/' ? c.Output : Dir.Path(c.Output);
    if (c.Asked) {
        Host.Answers = {TQuestionAnswer::Yes};
    }
    EXPECT_EQ(RunAndCatch(Host), c.Failure);
    EXPECT_TRUE(Host.Answers.empty());
    EXPECT_FALSE(Host.Running);
    ExpectSound(input, content);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputTest,
    ::testing::Values(TOutputCase{"MissingFolder", "no/out.txt", false, 3},
                      TOutputCase{"Folder", "folder", false, 5},
                      TOutputCase{"FifoWithoutReader", "fifo", true, 6},
                      TOutputCase{"NullDevice", "/dev/null", true, std::nullopt},
                      TOutputCase{"FullDevice", "/dev/full", true, 28},
                      TOutputCase{"InputThroughDotSlash", "./in.txt", true, 32},
                      TOutputCase{"InputThroughParent", "folder/../in.txt", true, 32},
                      TOutputCase{"InputThroughSymlink", "link.txt", true, 32},
                      TOutputCase{"InputThroughHardLink", "hard.txt", true, 32}),
    testing::TCaseName());

// A device is everyone's: two runs may write to /dev/null at once, and read /dev/zero.
TEST_F(FaultTest, DevicesAreNeverHeld) {
    TTextFileWriter other;
    other.CreateForWriting("/dev/null");
    TTextFileReader zeros;
    zeros.OpenForReading("/dev/zero");
    const std::string input = Dir.Write("in.txt", "text\n");
    Host.InputName = input;
    Host.OutputName = "/dev/null";
    Host.Answers = {TQuestionAnswer::Yes};
    EXPECT_EQ(RunAndCatch(Host), std::nullopt);
    TTextFileReader second;
    second.OpenForReading("/dev/zero");
    EXPECT_EQ(second.ReadByte(), 0);
}

TEST_F(FaultTest, FifoWithAReaderReceivesTheOutput) {
    const std::string content = SomeText(5000);
    const std::string input = Dir.Write("in.txt", content);
    const std::string fifo = Dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is open before the run and takes everything once the run has closed.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Host.InputName = input;
    Host.OutputName = fifo;
    Host.Answers = {TQuestionAnswer::Yes};
    EXPECT_EQ(RunAndCatch(Host), std::nullopt);
    std::string received;
    char buffer[4096];
    for (ssize_t count; (count = ::read(reader, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(reader);
    EXPECT_EQ(received, ConvertWhole(content));
    ExpectSound(input, content);
}

// Every byte a name may hold: newlines, spaces, quotes, backslashes, invalid UTF-8. The names
// go to the system unchanged, and the derived output name is the input's with "_new" in it.
TEST_F(FaultTest, NamesWithEveryByteValue) {
    std::string allBytes;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '/') {
            allBytes += static_cast<char>(byte);
        }
    }
    for (std::size_t start = 0; start < allBytes.size(); start += 120) {
        const std::string name = allBytes.substr(start, 120);
        const std::string content = "name " + std::to_string(start) + "\nline\r\n";
        const std::string input = Dir.Write(name, content);
        Host.Effects.clear();
        Host.InputName = input;
        Host.OutputName.clear();
        FillEmptyOutputName(Host);
        EXPECT_EQ(Host.OutputName, Dir.Path(DeriveOutputName(name)));
        EXPECT_EQ(RunAndCatch(Host), std::nullopt);
        EXPECT_EQ(ReadBytes(Host.OutputName), ConvertWhole(content));
        ExpectSound(input, content);
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Dir.Path())) {
        ++files;
    }
    EXPECT_EQ(files, 6u);  // three inputs and their three outputs, nothing else
}

TEST_F(FaultTest, VeryLongNames) {
    const std::string content = "deep\n";
    // A path of nearly 4,000 bytes, in folders of 200-byte names: long, but the system takes it.
    std::string folder = Dir.Path();
    while (folder.size() < 3800) {
        folder += "/" + std::string(200, 'd');
        ASSERT_TRUE(std::filesystem::create_directory(folder));
    }
    const std::string input = folder + "/in.txt";
    testing::WriteBytes(input, content);
    Host.InputName = input;
    Host.OutputName = folder + "/out.txt";
    EXPECT_EQ(RunAndCatch(Host), std::nullopt);
    EXPECT_EQ(ReadBytes(Host.OutputName), "deep\r\n");
    ExpectSound(input, content);

    // A name part of 256 bytes: refused with the system's number. A path beyond the system's
    // limit is reached a piece at a time: its folders that are missing are the refusal.
    Host.Effects.clear();
    Host.OutputName = Dir.Path(std::string(256, 'n'));
    EXPECT_EQ(RunAndCatch(Host), 36);
    ExpectSound(input, content);
    Host.Effects.clear();
    Host.OutputName = folder + "/" + std::string(255, 'x') + "/" + std::string(255, 'y') + "/o.txt";
    ASSERT_GT(Host.OutputName.size(), std::size_t{PATH_MAX});
    EXPECT_EQ(RunAndCatch(Host), PathNotFoundCode);
    ExpectSound(input, content);
    const std::string part(250, 'o');
    Host.Effects.clear();
    Host.OutputName = folder + "/" + part + "/" + part + ".txt";
    ASSERT_GT(Host.OutputName.size(), std::size_t{PATH_MAX});
    ASSERT_TRUE(std::filesystem::create_directory(folder + "/" + part));
    EXPECT_EQ(RunAndCatch(Host), std::nullopt);
    const TFileDescriptor deeper(::open((folder + "/" + part).c_str(), O_PATH | O_CLOEXEC));
    const TFileDescriptor written(::openat(deeper.Get(), (part + ".txt").c_str(), O_RDONLY));
    char bytes[16] = {};
    EXPECT_EQ(::read(written.Get(), bytes, sizeof bytes), 6);
    EXPECT_STREQ(bytes, "deep\r\n");
}

// Sizes and counts beyond 32 bits: the gauge goes through every percentage once, up to 100.
TEST_F(FaultTest, SparseInputBeyondTwoGigabytes) {
#ifdef KALVENTO_SANITIZED
    GTEST_SKIP() << "reads 2 GiB: run in the plain build only";
#endif
    const std::string input = Dir.Write("sparse.bin", "");
    const std::int64_t size = (std::int64_t{1} << 31) + 4096;
    ASSERT_EQ(::truncate(input.c_str(), size), 0);
    Host.InputName = input;
    Host.OutputName = "/dev/null";
    Host.Answers = {TQuestionAnswer::Yes};
    Host.EventsInterval = 1 << 20;
    EXPECT_EQ(RunAndCatch(Host), std::nullopt);
    std::vector<int> everyPercentage(101);
    for (int percent = 0; percent <= 100; ++percent) {
        everyPercentage[static_cast<std::size_t>(percent)] = percent;
    }
    EXPECT_EQ(Host.Progress, everyPercentage);
    EXPECT_EQ(Host.Status, "変換終了");
    EXPECT_EQ(Host.Effects.back(), "SetRunning 0");
    EXPECT_EQ(OpenDescriptorCount(), FDescriptors);
}

// Hundreds of runs of every ending in a row leave no descriptor behind.
TEST_F(FaultTest, ManyRunsInARowLeaveNothingOpen) {
    const std::string content = SomeText(3000);
    const std::string input = Dir.Write("in.txt", content);
    std::filesystem::create_directory(Dir.Path("folder"));
    std::filesystem::create_hard_link(input, Dir.Path("alias.txt"));
    const std::string outputs[] = {Dir.Path("out.txt"), Dir.Path("missing.txt"), Dir.Path("folder"),
                                   Dir.Path("alias.txt"), Dir.Path("out.txt")};
    for (int run = 0; run < 300; ++run) {
        TRecordingHost host;
        const int kind = run % 5;
        host.InputName = kind == 1 ? Dir.Path("missing.txt") : input;
        host.OutputName = outputs[kind];
        host.StopInEventRound = kind == 4 ? 10 : 0;
        if (std::filesystem::is_regular_file(host.OutputName) && kind != 1) {
            host.Answers = {TQuestionAnswer::Yes};
        }
        RunAndCatch(host);
        ASSERT_EQ(host.Effects.back(), "SetRunning 0") << run;
    }
    EXPECT_EQ(ReadBytes(input), content);
    EXPECT_EQ(OpenDescriptorCount(), FDescriptors);
}

}  // namespace
}  // namespace kalvento
