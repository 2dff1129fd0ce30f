#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/TempDir.h"

namespace kalvento::testing {

// The languages kalvento-cli speaks: Japanese under ja_*, English elsewhere.
enum class TLanguage { Japanese, English };

// The environment of a run in that language: a real locale made for the tests where the system
// could make one, else the C.UTF-8 locale with LANGUAGE.
std::vector<std::string> LanguageEnvironment(TLanguage language);

// The environment of a run under the locale of that name (ja_JP.SJIS, ...), or none when the
// system could not make it.
std::vector<std::string> LocaleEnvironment(const std::string& locale);
bool HasTestLocale(const std::string& locale);

// A text of the core as it reads on one line: without the CR LF and the ideographic spaces that
// frame the window's boxes, and without the space behind the closing box's text.
std::string TerminalTextOf(std::string_view coreText);

// kalvento-cli, run in the folder without a terminal: standard input is empty unless given.
TProgramResult RunCli(const TTempDir& dir, std::vector<std::string> arguments,
                      TLanguage language = TLanguage::Japanese, int input = -1, int output = -1);

// The user, neither root nor in any group, whom a test runs kalvento-cli as where a rule
// concerns the user who runs it: nobody.
inline constexpr unsigned AnotherUser = 65534;

// kalvento-cli run as AnotherUser (through setpriv, which only root may do), in the folder
// without a terminal.
TProgramResult RunCliAsAnotherUser(const TTempDir& dir, std::vector<std::string> arguments,
                                   TLanguage language = TLanguage::English, int input = -1);

// kalvento-cli run in the folder on a pseudo-terminal, whose one stream is the result's Out, until
// it ends. At each question it asks, answer gives what is typed, told the question's number from
// 0. A wrapper sets the scene first: the words of a shell line that end by running the program
// with its arguments as "$0" "$@" (exec setpriv ..., exec unshare ...); none runs it alone.
TProgramResult RunOnTerminal(const TTempDir& dir, std::vector<std::string> arguments,
                             const std::function<std::string(int question)>& answer,
                             TLanguage language = TLanguage::Japanese,
                             const std::string& wrapper = {});

// Standard error as a case expects it: empty where it names no part, else holding that part.
void ExpectErrHolds(const std::string& err, const std::string& part);

}  // namespace kalvento::testing
