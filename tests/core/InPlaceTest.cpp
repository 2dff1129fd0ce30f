// A conversion that replaces its input: complete, it is in the input's place with the input's
// permissions and owner; stopped or failed, the input is byte for byte as it was and no new file
// is left beside it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/actions/ConversionRun.h"
#include "core/file/FileErrors.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConvertWhole.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::ConvertWhole;
using testing::FolderEntries;
using testing::OpenDescriptorCount;
using testing::ReadBytes;
using testing::TRecordingHost;
using testing::TSmallDisk;
using testing::TTempDir;

// Settings that send the output over the input; every test here runs with them.
const TConversionSettings InPlace{.Output = TOutputTo::ReplacedInput};

// Builds lines of 0, 1, 2 … 119 'x' bytes, each followed by LF, and cuts the text to exactly size
// bytes. For example, size 3 gives "\n" + "x\n", which is "\nx\n".
std::string LongText(std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        text += std::string(static_cast<std::size_t>(line % 120), 'x') + "\n";
    }
    return text.substr(0, size);
}

// Keeps the permission bits together with the setuid, setgid and sticky bits, and drops the file
// type, so the result compares directly with values like 0750.
mode_t ModeOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat(name.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(InPlace, ReplacesTheFileAndKeepsItsPermissionsAndOwner) {
    const TTempDir dir;
    const std::string content = LongText(5000);
    const std::string file = dir.Write("memo.txt", content);
    ASSERT_EQ(::chmod(file.c_str(), 0750), 0);
    // Only root may give a file to another user, so the owner check runs only there.
    const bool mayGiveAway = ::geteuid() == 0;
    if (mayGiveAway) {
        ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
    }
    // Counted before the run, so a descriptor the conversion leaves open shows up as a difference
    // afterwards.
    const int descriptors = OpenDescriptorCount();
    TRecordingHost host;
    host.InputName = file;
    host.Style = TLineBreakStyle::MsDos;
    EXPECT_EQ(RunConversion(host, InPlace).End, TRunEnd::Completed);
    EXPECT_EQ(ReadBytes(file), ConvertWhole(content));
    EXPECT_EQ(ModeOf(file), 0750u);
    if (mayGiveAway) {
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 1234u);
        EXPECT_EQ(info.st_gid, 5678u);
    }
    // Only the replaced file remains in the folder, so no temporary copy is left beside it.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"memo.txt"});
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_TRUE(host.Answers.empty());  // nothing is asked: replacing is what was asked for
}

// A symbolic link leads to the file that is replaced; the link stays a link.
TEST(InPlace, FollowsASymbolicLinkToItsFile) {
    const TTempDir dir;
    std::filesystem::create_directory(dir.Path("real"));
    const std::string file = dir.Write("real/memo.txt", "a\nb\n");
    // The link's target is relative, so it resolves from the link's own folder.
    std::filesystem::create_symlink("real/memo.txt", dir.Path("link.txt"));
    TRecordingHost host;
    host.InputName = dir.Path("link.txt");
    EXPECT_EQ(RunConversion(host, InPlace).End, TRunEnd::Completed);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.txt")));
    EXPECT_EQ(ReadBytes(file), "a\r\nb\r\n");
    // The new file is written in the real folder beside its target, not beside the link.
    EXPECT_EQ(FolderEntries(dir.Path("real")), std::vector<std::string>{"memo.txt"});
}

// One way a replacing run can end without completing. Failure is the error code the run must
// throw; nullopt means it must stop instead. The failing cases set StopInEventRound to 0.
struct TUntouchedCase {
    const char* Name;
    // Gives googletest the case's name for its messages.
    friend void PrintTo(const TUntouchedCase& c, std::ostream* out) { *out << c.Name; }
    std::size_t Size;
    int StopInEventRound;
    bool ReadOnly;  // the folder takes no new file
    std::optional<int> Failure;
};

class UntouchedTest : public ::testing::TestWithParam<TUntouchedCase> {};

TEST_P(UntouchedTest, LeavesTheFileAsItWasAndNothingBeside) {
    const TTempDir dir;
    // A 64 KiB tmpfs cannot hold a 40000-byte file and a converted copy of it at once, which is
    // what the disk-full case needs.
    const TSmallDisk disk(dir.Path("disk"), "64k");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    }
    const TUntouchedCase& c = GetParam();
    const std::string content = LongText(c.Size);
    const std::string file = dir.Write("disk/memo.txt", content);
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    if (c.ReadOnly) {
        ASSERT_TRUE(disk.MakeReadOnly()) << std::strerror(errno);
    }
    const int descriptors = OpenDescriptorCount();
    TRecordingHost host;
    host.InputName = file;
    host.EventsInterval = 256;
    host.StopInEventRound = c.StopInEventRound;
    std::optional<int> failure;
    // A stopped run must return Stopped. A failing run throws EInOutError, and its code is then
    // compared with the case's.
    try {
        EXPECT_EQ(RunConversion(host, InPlace).End, TRunEnd::Stopped);
    } catch (const EInOutError& error) {
        failure = error.ErrorCode();
    }
    EXPECT_EQ(failure, c.Failure);
    // Whatever way the run ended, the input keeps its bytes and its mode, nothing new is left in
    // its folder, and no descriptor stays open.
    EXPECT_EQ(ReadBytes(file), content);
    EXPECT_EQ(ModeOf(file), 0604u);
    EXPECT_EQ(FolderEntries(dir.Path("disk")), std::vector<std::string>{"memo.txt"});
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_FALSE(host.Running);
}

// The stopped case expects no error. The two failing cases expect the codes as given, one from
// filling the small disk and one from a folder made read-only.
INSTANTIATE_TEST_SUITE_P(
    Cases, UntouchedTest,
    ::testing::Values(TUntouchedCase{"StoppedHalfWay", 20000, 30, false, std::nullopt},
                      TUntouchedCase{"DiskFillsWithTheNewFile", 40000, 0, false, 28},
                      TUntouchedCase{"FolderTakesNoNewFile", 2000, 0, true, 5}),
    testing::TCaseName());

}  // namespace
}  // namespace kalvento
