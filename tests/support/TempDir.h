#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvento::testing {

// A fresh folder for one test, removed with everything in it when the test ends.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return FPath; }
    std::string Path(std::string_view name) const;

    // Writes the bytes to the named file and returns its full name.
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::string FPath;
};

// Writes the bytes to a file of the given full name.
void WriteBytes(const std::string& name, std::string_view bytes);

// The whole content of a file, as bytes.
std::string ReadBytes(const std::string& name);

// The names in a folder, sorted: what a test compares to see every file a run made or left.
std::vector<std::string> FolderEntries(const std::string& folder);

// How many descriptors this process holds open: a test compares it before and after.
int OpenDescriptorCount();

}  // namespace kalvento::testing
