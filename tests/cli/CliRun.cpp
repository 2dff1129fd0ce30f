#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kalvento::testing {

bool HasTestLocale(const std::string& locale) {
    struct stat info {};
    return ::stat((std::string(KALVENTO_TEST_LOCALES) + "/" + locale).c_str(), &info) == 0;
}

std::vector<std::string> LocaleEnvironment(const std::string& locale) {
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

void ExpectErrHolds(const std::string& err, const std::string& part) {
    if (part.empty()) {
        EXPECT_EQ(err, "");
    } else {
        EXPECT_NE(err.find(part), std::string::npos) << err;
    }
}

}  // namespace kalvento::testing
