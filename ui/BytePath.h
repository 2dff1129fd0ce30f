#pragma once

#include <string>
#include <string_view>

namespace kalvento {

// Paths as the system takes them: bytes in whatever codeset the names are in. They are split at
// '/' alone, which no codeset in use (UTF-8, Shift-JIS, EUC-JP, GBK, Big5) has inside a
// character, so that no name is ever decoded to find its folder.

bool IsAbsolutePath(std::string_view path);

// The name in the folder; an absolute name stands for itself.
std::string JoinPath(std::string_view folder, std::string_view name);

// Without doubled '/', "." parts, "part/.." pairs and a '/' at the end, as QDir::cleanPath
// leaves a path; ".." above the root is the root.
std::string CleanPath(std::string_view path);

// The folder that holds what a clean absolute path names; the root for the root.
std::string ParentFolder(std::string_view path);

// The last part of a clean path: the name in its folder.
std::string LastPart(std::string_view path);

// A folder, or a link to one.
bool IsFolder(const std::string& path);

// The process's current folder; the root when it has none any more.
std::string CurrentFolder();

}  // namespace kalvento
