#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvento::cli {

// git itself, run in a folder with the user's environment and configuration, for the plumbing
// that tells which files a work tree has and what their attributes are: its standard output
// when it ends with status 0, none when it fails or is not installed. What it says on standard
// error is dropped: where git refuses, the caller says why in its own words. The standard input
// given is written as git reads its output, so that neither waits for the other.
std::optional<std::string> RunGit(const std::string& folder,
                                  const std::vector<std::string>& arguments,
                                  std::string_view input = {});

// Whether git can be run at all.
bool GitInstalled();

}  // namespace kalvento::cli
