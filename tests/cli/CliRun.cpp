/*
 * Starts kalvento-cli for the tests, in a given folder, with an environment that sets its
 * language. It runs the program plainly through RunProgram, as AnotherUser through setpriv, or on
 * a pseudo-terminal that answers its questions. Every runner takes its environment from
 * LanguageEnvironment, which prefers a locale built for the tests and otherwise falls back to
 * C.UTF-8. TerminalTextOf and ExpectErrHolds help compare what the program prints.
 */
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace kalvento::testing {

// Any failure of stat, not only a missing entry, counts as no such locale.
bool HasTestLocale(const std::string& locale) {
    struct stat info {};
    return ::stat((std::string(KALVENTO_TEST_LOCALES) + "/" + locale).c_str(), &info) == 0;
}

std::vector<std::string> LocaleEnvironment(const std::string& locale) {
    // LOCPATH sends glibc to the test locales, and the empty LANGUAGE leaves the message language
    // to LC_ALL.
    return {"LOCPATH=" KALVENTO_TEST_LOCALES, "LC_ALL=" + locale, "LANGUAGE="};
}

std::vector<std::string> LanguageEnvironment(TLanguage language) {
    const std::string locale = language == TLanguage::Japanese ? "ja_JP.UTF-8" : "en_US.UTF-8";
    if (HasTestLocale(locale)) {
        return LocaleEnvironment(locale);
    }
    return {"LC_ALL=C.UTF-8", language == TLanguage::Japanese ? "LANGUAGE=ja" : "LANGUAGE="};
}

std::string TerminalTextOf(std::string_view text) {
    constexpr std::string_view Space = "\xE3\x80\x80";  // U+3000
    if (text.ends_with(" ")) {
        text.remove_suffix(1);
    }
    for (const std::string_view frame : {std::string_view("\r\n"), Space}) {
        while (text.starts_with(frame)) {
            text.remove_prefix(frame.size());
        }
        while (text.ends_with(frame)) {
            text.remove_suffix(frame.size());
        }
    }
    while (text.ends_with(Space)) {
        text.remove_suffix(Space.size());
    }
    return std::string(text);
}

TProgramResult RunCli(const TTempDir& dir, std::vector<std::string> arguments, TLanguage language,
                      int input, int output) {
    return RunProgram(KALVENTO_CLI_PATH, {.Arguments = std::move(arguments),
                                          .Folder = dir.Path(),
                                          .Input = input,
                                          .Output = output,
                                          .Environment = LanguageEnvironment(language)});
}

TProgramResult RunCliAsAnotherUser(const TTempDir& dir, std::vector<std::string> arguments,
                                   TLanguage language, int input) {
    const std::string user = std::to_string(AnotherUser);
    std::vector<std::string> setpriv = {"--reuid=" + user, "--regid=" + user, "--clear-groups",
                                        KALVENTO_CLI_PATH};
    setpriv.insert(setpriv.end(), arguments.begin(), arguments.end());
    return RunProgram("/usr/bin/setpriv", {.Arguments = std::move(setpriv),
                                           .Folder = dir.Path(),
                                           .Input = input,
                                           .Environment = LanguageEnvironment(language)});
}

TProgramResult RunOnTerminal(const TTempDir& dir, std::vector<std::string> arguments,
                             const std::function<std::string(int question)>& answer,
                             TLanguage language, const std::string& wrapper) {
    // KALVENTO_CLI_PATH becomes $0 and the arguments become $@, so each argument stays whole.
    // exec, or the wrapper's own exec, puts the program in the shell's place so that its status is
    // the one waited for.
    std::vector<std::string> words = {"/bin/bash", "-c",
                                      (wrapper.empty() ? "exec" : wrapper) + " \"$0\" \"$@\"",
                                      KALVENTO_CLI_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the buffers of words, so words must not change before execv.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = LanguageEnvironment(language);
    int terminal = -1;
    // The child gets the pseudo-terminal as its terminal and standard streams; the parent reads
    // and writes its other end through terminal.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        // The strings are added to the inherited environment, not put in its place.
        for (std::string& variable : environment) {
            ::putenv(variable.data());
        }
        if (::chdir(dir.Path().c_str()) == 0) {
            ::execv(argv[0], argv.data());
        }
        ::_exit(127);
    }
    // A question is known only by these choices in the run's language.
    const std::string choices = language == TLanguage::Japanese ? "[はい(y)/いいえ(n)]" : "[y/n]";
    TProgramResult outcome;
    int answered = 0;
    std::size_t seen = 0;  // where the next question is looked for
    char buffer[4096];
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        // The loop ends after 10 s with no output, and on end of file or a read error.
        if (::poll(&ready, 1, 10000) <= 0) {
            break;
        }
        const ssize_t count = ::read(terminal, buffer, sizeof buffer);
        if (count <= 0) {
            break;  // the program has ended
        }
        outcome.Out.append(buffer, static_cast<std::size_t>(count));
        // seen moves past each question found, so each is answered once even though Out is
        // searched again after every read.
        for (std::size_t at; (at = outcome.Out.find(choices, seen)) != std::string::npos;) {
            seen = at + choices.size();
            const std::string typed = answer(answered++);
            EXPECT_EQ(::write(terminal, typed.data(), typed.size()), std::ssize(typed));
        }
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A death by a signal reads as a shell gives it: SIGTERM (15) gives 143.
    outcome.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

void ExpectErrHolds(const std::string& err, const std::string& part) {
    if (part.empty()) {
        EXPECT_EQ(err, "");
    } else {
        EXPECT_NE(err.find(part), std::string::npos) << err;
    }
}

}  // namespace kalvento::testing
