/*
 * Makes a fresh folder per test under TMPDIR, or /tmp when that is unset or empty, and removes it
 * with its contents on destruction; free helpers write and read whole files as raw bytes, list a
 * folder's names sorted, and count this process's open descriptors through /proc/self/fd.
 */
#include "tests/support/TempDir.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kalvento::testing {

TTempDir::TTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kalvento-test-XXXXXX";
    // mkdtemp fills the six X's in place, so pattern then holds the created folder's name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    FPath = pattern;
}

TTempDir::~TTempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

std::string TTempDir::Path(std::string_view name) const {
    return FPath + "/" + std::string(name);
}

std::string TTempDir::Write(std::string_view name, std::string_view bytes) const {
    const std::string path = Path(name);
    WriteBytes(path, bytes);
    return path;
}

void WriteBytes(const std::string& name, std::string_view bytes) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open or a short write both throw.
    if (!file) {
        throw std::runtime_error("cannot write " + name);
    }
}

std::string ReadBytes(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + name);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

int OpenDescriptorCount() {
    int count = 0;
    // The iterator's own open descriptor is counted too, equally on every call, so
    // before-and-after counts still compare.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

}  // namespace kalvento::testing
