// kalvento-cli with inputs and outputs that are no plain files: FIFOs with and without a partner,
// /dev/stdin from a pipe, a pipe whose reader goes away, and a disk under two names. Each case
// checks the exit status, the bytes that arrived, and, where it stops the run, that the stop
// ended a run that was waiting.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "tests/cli/CliRun.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ConvertWhole.h"
#include "tests/support/PipeProbe.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using namespace std::chrono_literals;
using testing::ConvertWhole;
using testing::ExpectErrHolds;
using testing::ReadBytes;
using testing::TChildProgram;
using testing::TPipeProbe;
using testing::TProgramResult;
using testing::TTempDir;

// What a case saw: the program's end, and the bytes that reached its output.
struct TStreamResult {
    TProgramResult Program;
    std::string Output;
    bool StopEndedTheRun = true;  // false when a stop signal did not end a waiting run
};

// Waits until the condition holds, at most a few seconds; false when it never did.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

int BytesIn(int pipeEnd) {
    int count = 0;
    ::ioctl(pipeEnd, FIONREAD, &count);
    return count;
}

// Everything the descriptor holds now, without waiting for more.
std::string TakeWaiting(int descriptor) {
    std::string taken;
    char buffer[65536];
    pollfd ready{descriptor, POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        taken.append(buffer, static_cast<std::size_t>(count));
    }
    return taken;
}

// Sends the stop signal to a run that is waiting, and says whether the run then ended. A run
// that ignored the stop would wait for ever; it is killed.
bool StopWaitingRun(TChildProgram& cli, int signal) {
    cli.Signal(signal);
    if (cli.WaitForEnd(5s)) {
        return true;
    }
    cli.Signal(SIGKILL);
    return false;
}

std::string LongText() {
    std::string text;
    for (int line = 0; text.size() < (2u << 20); ++line) {
        text += "line " + std::to_string(line) + " of a text that fills any pipe\n";
    }
    return text;
}

class StreamFixture {
public:
    TChildProgram Cli(std::vector<std::string> arguments, int input = -1, int output = -1) {
        return TChildProgram(
            KALVENTO_CLI_PATH,
            {.Arguments = std::move(arguments),
             .Folder = Dir.Path(),
             .Input = input,
             .Output = output,
             .Environment = testing::LanguageEnvironment(testing::TLanguage::Japanese)});
    }
    TChildProgram Shell(const std::string& command) {
        return TChildProgram("/bin/sh", {.Arguments = {"-c", command}, .Folder = Dir.Path()});
    }
    std::string Written() const { return ReadBytes(Dir.Path("out.txt")); }
    // Stops a run that waits with the signal, and takes what it left in out.txt.
    TStreamResult Stopped(TChildProgram& cli, int signal) const {
        TStreamResult result;
        result.StopEndedTheRun = StopWaitingRun(cli, signal);
        result.Program = cli.Finish();
        result.Output = Written();
        return result;
    }

    TTempDir Dir;
};

// The FIFO's writer writes and goes; all of it arrives, the run completes. A run that opened
// the FIFO twice lost the data now and then, so it is tried a few times.
TStreamResult FifoInWithAWriter(StreamFixture& f) {
    ::mkfifo(f.Dir.Path("f").c_str(), 0600);
    TStreamResult result;
    for (int attempt = 0; attempt < 5; ++attempt) {
        TChildProgram writer = f.Shell("printf 'hello\\n' > f");
        result.Program = f.Cli({"--yes", "f", "out.txt"}).Finish();
        writer.Finish();
        result.Output = f.Written();
        if (result.Program.Status != 0 || result.Output != "hello\r\n") {
            break;
        }
    }
    return result;
}

// The writer pauses with the FIFO open: what came so far is converted and kept at the stop.
TStreamResult FifoInWriterPauses(StreamFixture& f) {
    const TPipeProbe fifo(f.Dir.Path("f"));
    TChildProgram cli = f.Cli({"f", "out.txt"});
    (void)!::write(fifo.Descriptor(), "hello\nworld\n", 12);
    WaitUntil([&] { return fifo.Waiting() == 0; });
    return f.Stopped(cli, SIGINT);
}

// Nobody ever opens the FIFO to write: the run waits for a writer until it is stopped.
TStreamResult FifoInWithoutAWriter(StreamFixture& f) {
    ::mkfifo(f.Dir.Path("f").c_str(), 0600);
    TChildProgram cli = f.Cli({"f", "out.txt"});
    WaitUntil([&] { return ::access(f.Dir.Path("out.txt").c_str(), F_OK) == 0; });
    return f.Stopped(cli, SIGTERM);
}

// A reader that takes everything as it comes.
TStreamResult FifoOutWithAReader(StreamFixture& f) {
    f.Dir.Write("in.txt", LongText());
    const TPipeProbe fifo(f.Dir.Path("f"));
    TChildProgram cli = f.Cli({"--yes", "in.txt", "f"});
    TStreamResult result;
    while (!cli.WaitForEnd(1ms)) {
        result.Output += TakeWaiting(fifo.Descriptor());
    }
    result.Output += TakeWaiting(fifo.Descriptor());
    result.Program = cli.Finish();
    return result;
}

// A reader that never reads: the pipe fills, the run waits for room until it is stopped, and
// what the pipe took is the beginning of the conversion.
TStreamResult FifoOutReaderDoesNotRead(StreamFixture& f) {
    f.Dir.Write("in.txt", LongText());
    const TPipeProbe fifo(f.Dir.Path("f"));
    TChildProgram cli = f.Cli({"--yes", "in.txt", "f"});
    int before = -1;
    WaitUntil([&] {
        const int now = fifo.Waiting();
        std::this_thread::sleep_for(20ms);
        return now > 0 && std::exchange(before, now) == now;
    });
    TStreamResult result;
    result.StopEndedTheRun = StopWaitingRun(cli, SIGHUP);
    result.Program = cli.Finish();
    result.Output = TakeWaiting(fifo.Descriptor());
    return result;
}

TStreamResult FifoOutWithoutAReader(StreamFixture& f) {
    f.Dir.Write("in.txt", "text\n");
    ::mkfifo(f.Dir.Path("f").c_str(), 0600);
    return {f.Cli({"--yes", "in.txt", "f"}).Finish(), ""};
}

int PipeEnds(int ends[2]) {
    return ::pipe2(ends, O_CLOEXEC);
}

// /dev/stdin from a pipe whose writer pauses: the stop is not lost, and "abc" is kept.
TStreamResult StandardInputPipePauses(StreamFixture& f) {
    int ends[2];
    PipeEnds(ends);
    (void)!::write(ends[1], "abc\n", 4);
    TChildProgram cli = f.Cli({"/dev/stdin", "out.txt"}, ends[0]);
    ::close(ends[0]);
    WaitUntil([&] { return BytesIn(ends[1]) == 0; });
    TStreamResult result = f.Stopped(cli, SIGINT);
    ::close(ends[1]);
    return result;
}

// Started with SIGHUP ignored, as nohup starts a program: the hang-up stays ignored, and the
// run goes on to its end once the writer's pause is over.
TStreamResult HangUpIgnoredUnderNohup(StreamFixture& f) {
    int ends[2];
    PipeEnds(ends);
    (void)!::write(ends[1], "abc\n", 4);
    TChildProgram cli(
        "/bin/sh",
        {.Arguments = {"-c", "trap '' HUP; exec \"$0\" /dev/stdin out.txt", KALVENTO_CLI_PATH},
         .Folder = f.Dir.Path(),
         .Input = ends[0],
         .Environment = testing::LanguageEnvironment(testing::TLanguage::Japanese)});
    ::close(ends[0]);
    WaitUntil([&] { return BytesIn(ends[1]) == 0; });
    cli.Signal(SIGHUP);
    // Time enough for a hang-up that was heard to have ended the run.
    std::this_thread::sleep_for(1500ms);
    // A run that ended at the hang-up has no reader left: the write fails rather than kill us.
    const auto before = std::signal(SIGPIPE, SIG_IGN);
    (void)!::write(ends[1], "def\n", 4);
    std::signal(SIGPIPE, before);
    ::close(ends[1]);
    return {cli.Finish(), f.Written()};
}

TStreamResult StandardInputPipeEnds(StreamFixture& f) {
    int ends[2];
    PipeEnds(ends);
    (void)!::write(ends[1], "abc\ndef", 7);
    ::close(ends[1]);
    TStreamResult result{f.Cli({"/dev/stdin", "out.txt"}, ends[0]).Finish(), ""};
    ::close(ends[0]);
    result.Output = f.Written();
    return result;
}

// The reader of the output pipe goes away in the middle: a broken pipe, told as such.
TStreamResult OutputPipeBreaks(StreamFixture& f) {
    f.Dir.Write("in.txt", LongText());
    int ends[2];
    PipeEnds(ends);
    TChildProgram cli = f.Cli({"--yes", "in.txt", "/dev/stdout"}, -1, ends[1]);
    ::close(ends[1]);
    WaitUntil([&] { return BytesIn(ends[0]) > 0; });
    ::close(ends[0]);
    return {cli.Finish(), ""};
}

struct TStreamCase {
    const char* Name;
    friend void PrintTo(const TStreamCase& c, std::ostream* out) { *out << c.Name; }
    std::function<TStreamResult(StreamFixture&)> Scenario;
    int Status;
    std::string Output;   // the whole output
    std::string ErrPart;  // a part of standard error; none: it is empty
    bool Prefix = false;  // the output is a beginning of Output, and not empty
};

class StreamTest : public ::testing::TestWithParam<TStreamCase> {};

TEST_P(StreamTest, NothingIsLostAndAStopAlwaysWorks) {
    StreamFixture fixture;
    const TStreamCase& c = GetParam();
    const TStreamResult result = c.Scenario(fixture);
    EXPECT_TRUE(result.StopEndedTheRun) << "the run went on waiting after the stop signal";
    EXPECT_EQ(result.Program.Status, c.Status) << result.Program.Err;
    if (c.Prefix) {
        EXPECT_FALSE(result.Output.empty());
        EXPECT_EQ(result.Output, c.Output.substr(0, result.Output.size()));
        EXPECT_LT(result.Output.size(), c.Output.size());
    } else {
        EXPECT_EQ(result.Output, c.Output);
    }
    ExpectErrHolds(result.Program.Err, c.ErrPart);
}

const std::string Stopped = "変換を中止しました。";
const std::string Complete = "変換が終了しました。";

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamTest,
    ::testing::Values(
        TStreamCase{"FifoInWithAWriter", FifoInWithAWriter, 0, "hello\r\n", Complete},
        TStreamCase{"FifoInWriterPauses", FifoInWriterPauses, 130, "hello\r\nworld\r\n", Stopped},
        TStreamCase{"FifoInWithoutAWriter", FifoInWithoutAWriter, 143, "", Stopped},
        TStreamCase{"FifoOutWithAReader", FifoOutWithAReader, 0, ConvertWhole(LongText()),
                    Complete},
        TStreamCase{"FifoOutReaderDoesNotRead", FifoOutReaderDoesNotRead, 129,
                    ConvertWhole(LongText()), Stopped, true},
        TStreamCase{"FifoOutWithoutAReader", FifoOutWithoutAReader, 2, "", "I/O エラー (6: "},
        TStreamCase{"StandardInputPipePauses", StandardInputPipePauses, 130, "abc\r\n", Stopped},
        TStreamCase{"StandardInputPipeEnds", StandardInputPipeEnds, 0, "abc\r\ndef", Complete},
        TStreamCase{"HangUpIgnoredUnderNohup", HangUpIgnoredUnderNohup, 0, "abc\r\ndef\r\n",
                    Complete},
        TStreamCase{"OutputPipeBreaks", OutputPipeBreaks, 2, "", "I/O エラー (109: "}),
    testing::TCaseName());

// A disk is a file with data, under every node that names it: the run refuses to write the
// input's disk, and the disk keeps every byte.
TEST(DiskUnderTwoNames, IsRefusedAndLeftUntouched) {
    if (::geteuid() != 0 || ::access("/dev/loop-control", F_OK) != 0) {
        GTEST_SKIP() << "needs root and loop devices (losetup) to make a disk";
    }
    const TTempDir dir;
    std::string image;
    for (int line = 1; line <= 9000; ++line) {
        image += std::to_string(line) + "\n";
    }
    image.resize(1 << 20, '\0');
    dir.Write("disk.img", image);
    FILE* attach =
        ::popen(("losetup -f --show " + dir.Path("disk.img") + " 2>/dev/null").c_str(), "r");
    char device[64] = {};
    const bool attached = attach != nullptr && std::fgets(device, sizeof device, attach) != nullptr;
    if (attach != nullptr) {
        ::pclose(attach);
    }
    if (!attached) {
        GTEST_SKIP() << "losetup cannot attach a loop device here";
    }
    std::string disk(device);
    disk.erase(disk.find_last_not_of('\n') + 1);
    struct TDetach {
        std::string Disk;
        ~TDetach() { (void)!::system(("losetup -d " + Disk).c_str()); }
    } detach{disk};
    struct stat info {};
    ASSERT_EQ(::stat(disk.c_str(), &info), 0);
    const std::string secondNode = dir.Path("second-node");
    ASSERT_EQ(::mknod(secondNode.c_str(), S_IFBLK | 0600, info.st_rdev), 0);

    for (const auto& [input, output] : {std::pair{disk, "/dev/.." + disk},
                                        std::pair{disk, secondNode}, std::pair{secondNode, disk}}) {
        const TProgramResult result = testing::RunCli(dir, {"--yes", "--to", "dos", input, output});
        EXPECT_EQ(result.Status, 2) << input << " -> " << output;
        EXPECT_NE(result.Err.find("I/O エラー (32)"), std::string::npos) << result.Err;
    }
    // The disk can still be read, and it converts like the file it holds.
    const TProgramResult read =
        testing::RunCli(dir, {"--yes", "--to", "unix", disk, dir.Path("copy.txt")});
    EXPECT_EQ(read.Status, 0) << read.Err;
    EXPECT_EQ(ReadBytes(dir.Path("disk.img")), image);
    EXPECT_EQ(ReadBytes(dir.Path("copy.txt")), ConvertWhole(image, TLineBreakStyle::Unix));
}

}  // namespace
}  // namespace kalvento
