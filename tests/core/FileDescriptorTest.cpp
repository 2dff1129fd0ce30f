// The retry branches of the system-call wrappers, each provoked with real system calls: a signal
// that interrupts a waiting read or write, a pipe too small for one write, and a write that the
// kernel answers with 0.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>

#include "core/file/FileDescriptor.h"
#include "tests/support/CaseName.h"

namespace kalvento {
namespace {

// What the signal handler does on each tick of the timer; it runs while the call waits.
enum class TTickAction { Nothing, FeedPipe, DrainPipe };

volatile std::sig_atomic_t Ticks = 0;
volatile std::sig_atomic_t UsefulFromTick = 0;  // the tick from which the handler acts
volatile TTickAction Action = TTickAction::Nothing;
volatile int PipeEnd = -1;  // the end the handler feeds or drains
char Drained[1 << 16];
volatile std::sig_atomic_t DrainedSize = 0;

extern "C" void OnTick(int) {
    const int errorBefore = errno;
    Ticks = Ticks + 1;
    if (Ticks >= UsefulFromTick) {
        if (Action == TTickAction::FeedPipe) {
            (void)!::write(PipeEnd, "!", 1);
            Action = TTickAction::Nothing;
        } else if (Action == TTickAction::DrainPipe) {
            const ssize_t count =
                ::read(PipeEnd, Drained + DrainedSize, sizeof Drained - DrainedSize);
            if (count > 0) {
                DrainedSize = DrainedSize + static_cast<int>(count);
            }
        }
    }
    errno = errorBefore;
}

// A timer that ticks every few milliseconds with a handler installed without SA_RESTART, so that
// every tick that finds the process waiting in a system call ends that call.
class TTickingTimer {
public:
    TTickingTimer(TTickAction action, int usefulFromTick, int pipeEnd) {
        Ticks = 0;
        UsefulFromTick = usefulFromTick;
        Action = action;
        PipeEnd = pipeEnd;
        DrainedSize = 0;
        struct sigaction handler {};
        handler.sa_handler = OnTick;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = 0;
        ::sigaction(SIGALRM, &handler, &FPrevious);
        const itimerval every{{0, 5000}, {0, 5000}};
        ::setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~TTickingTimer() {
        const itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        ::sigaction(SIGALRM, &FPrevious, nullptr);
    }

private:
    struct sigaction FPrevious {};
};

struct TPipe {
    TFileDescriptor Read;
    TFileDescriptor Write;
};

TPipe MakePipe(int capacity = 0) {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    TPipe pipe{TFileDescriptor(ends[0]), TFileDescriptor(ends[1])};
    if (capacity > 0) {
        EXPECT_EQ(::fcntl(ends[1], F_SETPIPE_SZ, capacity), capacity);
    }
    return pipe;
}

std::string Numbered(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
        bytes += static_cast<char>('a' + i % 23);
    }
    return bytes;
}

// Everything still in the pipe, without waiting.
std::string Remaining(const TFileDescriptor& readEnd) {
    ::fcntl(readEnd.Get(), F_SETFL, O_NONBLOCK);
    std::string rest;
    char buffer[4096];
    for (ssize_t count; (count = ::read(readEnd.Get(), buffer, sizeof buffer)) > 0;) {
        rest.append(buffer, static_cast<std::size_t>(count));
    }
    return rest;
}

struct TRetryCase {
    const char* Name;
    friend void PrintTo(const TRetryCase& c, std::ostream* out) { *out << c.Name; }
    std::function<void()> Check;
};

class FileDescriptorRetryTest : public ::testing::TestWithParam<TRetryCase> {};

TEST_P(FileDescriptorRetryTest, GoesOnUntilTheCallIsDone) {
    GetParam().Check();
}

// A read waiting on an empty pipe is interrupted by a tick before any data comes; the data comes
// from a later tick, so it is only read if the interrupted read was tried again.
void ReadInterruptedBeforeTheData() {
    const TPipe pipe = MakePipe();
    const TTickingTimer timer(TTickAction::FeedPipe, 3, pipe.Write.Get());
    char byte = 0;
    EXPECT_EQ(ReadSome(pipe.Read.Get(), &byte, 1), 1);
    EXPECT_EQ(byte, '!');
    EXPECT_GE(Ticks, 3);
}

// A write waiting on a full pipe is interrupted with nothing written, twice, before a tick
// makes room.
void WriteInterruptedOnAFullPipe() {
    const TPipe pipe = MakePipe(4096);
    ::fcntl(pipe.Write.Get(), F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'f');
    ASSERT_EQ(::write(pipe.Write.Get(), filler.data(), filler.size()), 4096);
    ::fcntl(pipe.Write.Get(), F_SETFL, 0);
    ::fcntl(pipe.Read.Get(), F_SETFL, O_NONBLOCK);  // the handler drains without waiting
    const std::string data = Numbered(100);
    {
        const TTickingTimer timer(TTickAction::DrainPipe, 3, pipe.Read.Get());
        EXPECT_EQ(WriteAll(pipe.Write.Get(), data.data(), data.size()), 0);
    }
    EXPECT_GE(Ticks, 3);
    EXPECT_EQ(std::string(Drained, static_cast<std::size_t>(DrainedSize)) + Remaining(pipe.Read),
              filler + data);
}

// Five times the pipe's size in one write: the kernel hands over what fits, a tick interrupts
// the wait and drains the pipe, and the write returns short; the rest must follow in order.
void ShortWritesOnASmallPipe() {
    const TPipe pipe = MakePipe(4096);
    ::fcntl(pipe.Read.Get(), F_SETFL, O_NONBLOCK);
    const std::string data = Numbered(5 * 4096 + 77);
    {
        const TTickingTimer timer(TTickAction::DrainPipe, 1, pipe.Read.Get());
        EXPECT_EQ(WriteAll(pipe.Write.Get(), data.data(), data.size()), 0);
    }
    EXPECT_GE(Ticks, 5);
    EXPECT_EQ(std::string(Drained, static_cast<std::size_t>(DrainedSize)) + Remaining(pipe.Read),
              data);
}

// The kernel answers every write to the descriptor with 0, as a seccomp filter makes it: the
// write gives up with EIO instead of trying for ever. Runs in a child, which the filter binds.
void WriteThatReturnsZero() {
    const TPipe pipe = MakePipe();
    const int target = pipe.Write.Get();
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);  // a write that loops for ever ends the child instead of the test run
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(target), 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),  // return 0, write nothing
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            ::_exit(100);
        }
        ::_exit(WriteAll(target, "abc", 3));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not end by itself: " << status;
    ASSERT_NE(WEXITSTATUS(status), 100) << "no seccomp filter here";
    EXPECT_EQ(WEXITSTATUS(status), EIO);
    EXPECT_EQ(Remaining(pipe.Read), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileDescriptorRetryTest,
    ::testing::Values(TRetryCase{"ReadInterruptedBeforeTheData", ReadInterruptedBeforeTheData},
                      TRetryCase{"WriteInterruptedOnAFullPipe", WriteInterruptedOnAFullPipe},
                      TRetryCase{"ShortWritesOnASmallPipe", ShortWritesOnASmallPipe},
                      TRetryCase{"WriteThatReturnsZero", WriteThatReturnsZero}),
    testing::TCaseName());

}  // namespace
}  // namespace kalvento
