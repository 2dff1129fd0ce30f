/*
 * Splits, joins and cleans paths as byte strings at '/', and asks the system only in IsFolder
 * (stat) and CurrentFolder (getcwd). Callers resolve a typed name with CleanPath(JoinPath(folder,
 * name)), then split the clean result with ParentFolder and LastPart.
 */
#include "ui/BytePath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kalvento {

bool IsAbsolutePath(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    if (IsAbsolutePath(name) || folder.empty()) {
        return std::string(name);
    }
    std::string joined(folder);
    if (joined.back() != '/') {
        joined += '/';
    }
    return joined.append(name);
}

std::string CleanPath(std::string_view path) {
    const bool absolute = IsAbsolutePath(path);
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        // A ".." cancels the last part kept, unless that part is itself a kept "..". In an
        // absolute path an unmatched ".." is dropped, so "/../a" becomes "/a", while the relative
        // "../../a" keeps both.
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part != ".." || !absolute) {
            parts.push_back(part);
        }
    }
    std::string clean = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        clean.append(i == 0 ? "" : "/").append(parts[i]);
    }
    // A relative path that cancels out, such as "a/..", becomes ".".
    return clean.empty() ? "." : clean;
}

std::string ParentFolder(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    // "/a" gives "/", and "a/b" gives "a".
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string LastPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string CurrentFolder() {
    std::vector<char> buffer(4096);
    // getcwd fails with ERANGE when the buffer is too short, and the buffer then doubles for
    // another try; any other error gives the root.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return "/";
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace kalvento
