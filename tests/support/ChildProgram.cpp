/*
 * Runs a program with fork and execv, with the standard streams a test chooses. Threads drain the
 * collected output while the program runs. WaitForEnd polls for the program's end, and Finish
 * blocks until it ends. Both reap it through Reap, which sets FEnded so that no later call waits
 * on the same process again. Finish also joins the reader threads before handing back FResult.
 */
#include "tests/support/ChildProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace kalvento::testing {

namespace {

std::string DrainAndClose(int descriptor) {
    std::string text;
    char buffer[4096];
    // The loop ends only at end of file, which comes once every write end is closed. It retries on
    // EINTR and gives up on any other error.
    for (ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) != 0;) {
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(descriptor);
    return text;
}

}  // namespace

TChildProgram::TChildProgram(const std::string& program, const TSetup& setup) {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // The output pipe is made only when output is collected. With O_CLOEXEC, the child keeps no
    // stray copy of a write end past exec, so the readers still see the end.
    if ((setup.Output == -1 && ::pipe2(out, O_CLOEXEC) != 0) || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes for " + program);
    }
    // The copy gives execv writable strings, and it lives until the fork.
    std::vector<std::string> arguments = setup.Arguments;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    FPid = ::fork();
    if (FPid < 0) {
        throw std::runtime_error("cannot start " + program);
    }
    if (FPid == 0) {
        const int input = setup.Input >= 0 ? setup.Input : ::open("/dev/null", O_RDONLY);
        ::dup2(input, STDIN_FILENO);
        if (setup.Output == ClosedOutput) {
            ::close(STDOUT_FILENO);
        } else {
            ::dup2(setup.Output >= 0 ? setup.Output : out[1], STDOUT_FILENO);
        }
        ::dup2(err[1], STDERR_FILENO);
        for (const std::string& variable : setup.Environment) {
            ::putenv(const_cast<char*>(variable.c_str()));
        }
        // A signal this process ignores would stay ignored across exec, so each one is reset to
        // its default.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            std::signal(signal, SIG_DFL);
        }
        // When chdir fails or execv returns, the child leaves with status 127. It uses _exit so
        // that this process's exit handlers and buffers do not run twice.
        if (setup.Folder.empty() || ::chdir(setup.Folder.c_str()) == 0) {
            ::execv(program.c_str(), argv.data());
        }
        ::_exit(127);
    }
    if (setup.Output == -1) {
        ::close(out[1]);
        FOutReader = std::thread([this, end = out[0]] { FResult.Out = DrainAndClose(end); });
    }
    ::close(err[1]);
    FErrReader = std::thread([this, end = err[0]] { FResult.Err = DrainAndClose(end); });
}

TChildProgram::~TChildProgram() {
    if (!FEnded) {
        ::kill(FPid, SIGKILL);
    }
    // After the kill, the program's pipes close, so Finish can join the reader threads.
    Finish();
}

void TChildProgram::Signal(int number) const {
    ::kill(FPid, number);
}

void TChildProgram::Reap(int waitStatus) {
    FEnded = true;
    // A program ended by SIGKILL (9) gives 137.
    FResult.Status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

bool TChildProgram::WaitForEnd(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!FEnded) {
        int waitStatus = 0;
        // With WNOHANG, waitpid returns 0 while the program runs, so the loop polls every
        // millisecond until the deadline.
        if (::waitpid(FPid, &waitStatus, WNOHANG) == FPid) {
            Reap(waitStatus);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TProgramResult TChildProgram::Finish() {
    if (!FEnded) {
        int waitStatus = 0;
        while (::waitpid(FPid, &waitStatus, 0) < 0 && errno == EINTR) {
        }
        Reap(waitStatus);
    }
    // Joining before FResult is read makes sure both threads have finished writing Out and Err.
    if (FOutReader.joinable()) {
        FOutReader.join();
    }
    if (FErrReader.joinable()) {
        FErrReader.join();
    }
    return FResult;
}

TProgramResult RunProgram(const std::string& program, const TChildProgram::TSetup& setup) {
    TChildProgram child(program, setup);
    return child.Finish();
}

}  // namespace kalvento::testing
