#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kalvento::testing {

// What a program that has ended left behind.
struct TProgramResult {
    int Status = -1;  // the exit status; 128 + the signal's number when a signal ended it
    std::string Out;
    std::string Err;
};

// A program run as a user runs it, in a folder, with the standard streams a test gives it.
// Without a given input it reads an empty /dev/null; without a given output, standard output is
// collected, as standard error always is.
class TChildProgram {
public:
    struct TSetup {
        std::vector<std::string> Arguments = {};
        std::string Folder = {};
        int Input = -1;   // the descriptor to read from, or -1 for /dev/null
        int Output = -1;  // the descriptor to write to, -1 to collect, ClosedOutput for none
        std::vector<std::string> Environment = {};  // NAME=value, on top of this process's own
    };

    static constexpr int ClosedOutput = -2;

    TChildProgram(const std::string& program, const TSetup& setup);
    ~TChildProgram();  // a program still running is killed
    TChildProgram(const TChildProgram&) = delete;
    TChildProgram& operator=(const TChildProgram&) = delete;

    pid_t Pid() const { return FPid; }
    void Signal(int number) const;

    // Waits for the program to end, at most the given time; false when it still runs.
    bool WaitForEnd(std::chrono::milliseconds limit);
    // Waits as long as it takes, then gives what it left.
    TProgramResult Finish();

private:
    void Reap(int waitStatus);

    pid_t FPid = -1;
    bool FEnded = false;
    TProgramResult FResult;
    std::thread FOutReader;
    std::thread FErrReader;
};

// Runs the program to its end.
TProgramResult RunProgram(const std::string& program, const TChildProgram::TSetup& setup);

}  // namespace kalvento::testing
