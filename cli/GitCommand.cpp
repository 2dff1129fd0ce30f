/*
 * Runs git as a child process joined by two pipes, writing the given input to git's standard input
 * while reading its standard output, so neither side stalls on a full pipe. TPipe owns each pipe's
 * descriptors and closes whatever end is still open when it goes out of scope. The parent closes
 * the child's ends right after the spawn, so that git's exit shows as end of file. The child's
 * status decides the result. GitInstalled runs git --version once and keeps the answer.
 */
#include "cli/GitCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Passed to posix_spawnp so that git sees this process's environment.
extern char** environ;

namespace kalvento::cli {

namespace {

// A pipe whose ends are closed with it; the child gets the ends it needs by the file actions.
struct TPipe {
    // -1 marks an end that is closed or was never opened; Close and Open test for it.
    int Ends[2] = {-1, -1};
    TPipe() {
        // O_CLOEXEC keeps both ends out of git except where the file actions dup2 them onto its
        // standard streams, since dup2's copies do not carry the flag.
        if (::pipe2(Ends, O_CLOEXEC) != 0) {
            Ends[0] = Ends[1] = -1;
        }
    }
    ~TPipe() {
        Close(0);
        Close(1);
    }
    // Copies are refused so that no two objects close the same descriptor.
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
    void Close(int end) {
        if (Ends[end] >= 0) {
            ::close(Ends[end]);
            Ends[end] = -1;
        }
    }
    bool Open() const { return Ends[0] >= 0 && Ends[1] >= 0; }
};

}  // namespace

std::optional<std::string> RunGit(const std::string& folder,
                                  const std::vector<std::string>& arguments,
                                  std::string_view input) {
    TPipe in;
    TPipe out;
    if (!in.Open() || !out.Open()) {
        return std::nullopt;
    }
    // -C makes git act as if started in folder, without changing this process's working directory.
    std::vector<std::string> words = {"git", "-C", folder};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, which must live until the spawn; posix_spawnp takes char*, hence
    // data() on non-const strings.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in.Ends[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out.Ends[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child starts with no signal held back and the stop signals as the system has them.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // The empty mask unblocks every signal in git whatever this process blocks, and the four stop
    // signals get their default action, so one this process ignores is not ignored by git.
    sigset_t none;
    ::sigemptyset(&none);
    sigset_t defaults;
    ::sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        ::sigaddset(&defaults, signal);
    }
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    // posix_spawnp searches PATH for git and returns an error number rather than setting errno.
    const int spawned = ::posix_spawnp(&child, "git", &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    // Without closing its copy of the output's write end, the parent would never read end of file
    // after git exits.
    in.Close(0);
    out.Close(1);
    if (spawned != 0) {
        return std::nullopt;
    }
    // No input closes the write end at once, so git reads end of file; otherwise a non-blocking
    // end lets each write take only what fits before the loop reads again.
    if (input.empty()) {
        in.Close(1);
    } else {
        ::fcntl(in.Ends[1], F_SETFL, O_NONBLOCK);
    }
    std::string output;
    char block[64 * 1024];
    for (;;) {
        pollfd waits[2] = {{out.Ends[0], POLLIN, 0}, {in.Ends[1], POLLOUT, 0}};
        // Once the input end is closed, only the output slot is passed to poll.
        const nfds_t count = in.Ends[1] >= 0 ? 2 : 1;
        // A signal interrupts the wait without ending the run; any other poll failure stops
        // reading, and git's exit status still decides.
        if (::poll(waits, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Example: with 200 KiB of input and 64 KiB of room in the pipe, each write takes what
        // fits, remove_prefix drops it, and the end closes once nothing is left.
        if (count == 2 && (waits[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t written = ::write(in.Ends[1], input.data(), input.size());
            if (written > 0) {
                input.remove_prefix(static_cast<std::size_t>(written));
            }
            if (input.empty() || (written < 0 && errno != EAGAIN && errno != EINTR)) {
                in.Close(1);
            }
        }
        // A hang-up with no data left reads 0 and ends the loop: git has closed its output.
        if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t read = ::read(out.Ends[0], block, sizeof block);
            if (read > 0) {
                output.append(block, static_cast<std::size_t>(read));
            } else if (read == 0 || (errno != EINTR && errno != EAGAIN)) {
                break;
            }
        }
    }
    // Closes the input end if the loop ended first, so that a git still reading gets end of file
    // before waitpid.
    in.Close(1);
    int status = 0;
    // Retried after a signal so that the child is always reaped.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A git killed by a signal or ending non-zero gives none, and whatever it wrote is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return output;
}

bool GitInstalled() {
    // A function-local static is initialised once and thread-safely, so git --version runs at most
    // once per process.
    static const bool installed = RunGit(".", {"--version"}).has_value();
    return installed;
}

}  // namespace kalvento::cli
