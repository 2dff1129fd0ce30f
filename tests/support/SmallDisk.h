#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace kalvento::testing {

// A small disk of its own for one test, a tmpfs mounted on the folder; tests that need one are
// skipped where nobody may mount it (that needs root).
class TSmallDisk {
public:
    // options: more of tmpfs's own, "nr_inodes=22" say.
    TSmallDisk(const std::string& folder, const char* size, const std::string& options = {})
        : FFolder(folder) {
        std::filesystem::create_directory(folder);
        const std::string all =
            std::string("size=") + size + (options.empty() ? "" : ",") + options;
        FMounted = ::mount("kalvento-test", folder.c_str(), "tmpfs", 0, all.c_str()) == 0;
    }
    ~TSmallDisk() {
        if (FMounted) {
            ::umount(FFolder.c_str());
        }
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return FMounted; }
    bool MakeReadOnly() const {
        return ::mount(nullptr, FFolder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string FFolder;
    bool FMounted = false;
};

}  // namespace kalvento::testing
