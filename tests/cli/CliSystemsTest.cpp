// kalvento-cli where the system is short of something or lacks something: descriptors, room,
// inodes and file size in a batch; hard links, owners and /proc; names beyond the system's path
// limit; one file under several names; a reader of standard output that has gone. Every file
// ends converted, or as it was, with nothing beside it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file/FileDescriptor.h"
#include "tests/cli/CliRun.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ConvertWhole.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::ConvertWhole;
using testing::FolderEntries;
using testing::LanguageEnvironment;
using testing::ReadBytes;
using testing::RunCli;
using testing::RunProgram;
using testing::TLanguage;
using testing::TProgramResult;
using testing::TSmallDisk;
using testing::TTempDir;

// kalvento-cli started by a shell line that first sets the scene (ulimit, a mount namespace).
TProgramResult RunCliAfter(const std::string& folder, const std::string& shell,
                           std::vector<std::string> arguments) {
    std::vector<std::string> all = {"-c", shell + " exec \"$0\" \"$@\"", KALVENTO_CLI_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram("/bin/bash", {.Arguments = std::move(all),
                                    .Folder = folder,
                                    .Environment = LanguageEnvironment(TLanguage::English)});
}

// The names f1.txt ... of the files written, each holding the bytes.
std::vector<std::string> WriteFiles(const std::string& folder, int count,
                                    const std::string& bytes) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        testing::WriteBytes(folder + "/" + names.back(), bytes);
    }
    return names;
}

std::string Lines(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        text += "a line of the batch, " + std::to_string(text.size()) + "\n";
    }
    return text;
}

// A batch where a group of waiting files would run the system short of what it holds: it
// gives back what it holds, and every file converts, as one file at a time would.
struct TShortCase {
    const char* Name;
    friend void PrintTo(const TShortCase& c, std::ostream* out) { *out << c.Name; }
    int Files;
    std::size_t Bytes;              // of each file
    const char* Disk = nullptr;     // a tmpfs of this size holds them, where given
    std::string DiskOptions = {};   // and its other options
    std::size_t Filler = 0;         // bytes of a file that fills that disk beforehand
    std::string Shell = {};         // what the shell sets first
    bool NoDescriptorLeft = false;  // the program meets a full table of descriptors
};

class CliShortOfRoomTest : public ::testing::TestWithParam<TShortCase> {};

TEST_P(CliShortOfRoomTest, EveryFileConverts) {
    const TShortCase& c = GetParam();
#ifdef KALVENTO_SANITIZED
    if (c.NoDescriptorLeft) {
        GTEST_SKIP() << "the sanitizers' check of a thrown failure's type opens a pipe of its own, "
                        "which a full table of descriptors refuses: run in the plain build only";
    }
#endif
    const TTempDir dir;
    std::string folder = dir.Path();
    std::optional<TSmallDisk> disk;
    if (c.Disk != nullptr) {
        disk.emplace(dir.Path("disk"), c.Disk, c.DiskOptions);
        if (!disk->Mounted()) {
            GTEST_SKIP() << "needs root, to mount a small disk";
        }
        folder = dir.Path("disk");
        if (c.Filler > 0) {
            testing::WriteBytes(folder + "/filler", std::string(c.Filler, 'z'));
        }
    }
    const std::string text = Lines(c.Bytes);
    std::vector<std::string> arguments = {"-i", "-q"};
    const std::vector<std::string> names = WriteFiles(folder, c.Files, text);
    arguments.insert(arguments.end(), names.begin(), names.end());
    const TProgramResult result = RunCliAfter(folder, c.Shell, arguments);
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    for (const std::string& name : names) {
        EXPECT_EQ(ReadBytes(folder + "/" + name), ConvertWhole(text)) << name;
    }
    EXPECT_EQ(FolderEntries(folder).size(), names.size() + (c.Filler > 0 ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliShortOfRoomTest,
    ::testing::Values(
        // Each waiting file holds three descriptors: 64 hold a group of 16 at the most.
        TShortCase{.Name = "SixtyFourDescriptors",
                   .Files = 100,
                   .Bytes = 200,
                   .Shell = "ulimit -n 64;",
                   .NoDescriptorLeft = true},
        // The new files of a group take room beside the old ones until they replace them.
        TShortCase{.Name = "DiskFourFifthsFull",
                   .Files = 60,
                   .Bytes = 20000,
                   .Disk = "4m",
                   .Filler = 2000000},
        // An unnamed new file takes an inode too: with one free, the files go one by one.
        TShortCase{.Name = "OneFreeInode",
                   .Files = 20,
                   .Bytes = 100,
                   .Disk = "8m",
                   .DiskOptions = "nr_inodes=22"}),
    testing::TCaseName());

// A write beyond the size limit (ulimit -f) fails that file, every file as it was, instead of
// killing the program half-way.
TEST(CliSystems, FileSizeLimitIsAFileError) {
    const TTempDir dir;
    const std::string text = Lines(6000);
    dir.Write("big.txt", text);
    const TProgramResult inPlace = RunCliAfter(dir.Path(), "ulimit -f 4;", {"-i", "big.txt"});
    EXPECT_EQ(inPlace.Status, 2) << inPlace.Err;
    EXPECT_NE(inPlace.Err.find("big.txt: I/O error (27: File too large)"), std::string::npos)
        << inPlace.Err;
    EXPECT_EQ(ReadBytes(dir.Path("big.txt")), text);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"big.txt"});
    const TProgramResult named = RunCliAfter(dir.Path(), "ulimit -f 4;", {"big.txt", "out.txt"});
    EXPECT_EQ(named.Status, 2) << named.Err;
    EXPECT_EQ(ReadBytes(dir.Path("big.txt")), text);
}

// A file that does not fit on the disk is counted failed, with the system's reason, under every
// -j: one file on the default -j runs as one job does, and says so.
TEST(CliSystems, AFileWithoutRoomIsAFailureUnderEveryJobs) {
    const TTempDir dir;
    const TSmallDisk disk(dir.Path("disk"), "1m");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "needs root, to mount a small disk";
    }
    const std::string folder = dir.Path("disk");
    const std::string text = Lines(600000);
    testing::WriteBytes(folder + "/big.txt", text);
    for (const char* mode : {"-i", "-a"}) {
        for (const std::vector<std::string>& jobs :
             {std::vector<std::string>{}, {"-j", "1"}, {"-j", "4"}}) {
            SCOPED_TRACE(std::string(mode) + (jobs.empty() ? "" : " -j " + jobs.back()));
            std::vector<std::string> arguments = jobs;
            arguments.push_back(mode);
            arguments.push_back("big.txt");
            const TProgramResult result = RunCliAfter(folder, "", arguments);
            EXPECT_EQ(result.Status, 2) << result.Err;
            EXPECT_NE(result.Err.find(": I/O error (28: No space left on device)\n"),
                      std::string::npos)
                << result.Err;
            EXPECT_TRUE(result.Err.ends_with("0 of 1 file converted, 0 refused, 1 failed\n"))
                << result.Err;
            EXPECT_EQ(ReadBytes(folder + "/big.txt"), text);
            EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"big.txt"});
        }
    }
}

// INPUT OUTPUT over an existing OUTPUT: the conversion goes into a new file that takes OUTPUT's
// place, owner, group and rights once complete, so that a full disk, a size limit or a stop leave
// OUTPUT as it was. One with other names is written into, as cp writes it, so that every name
// holds the new text.
TEST(CliSystems, AnExistingOutputIsOldOrNew) {
    const TTempDir dir;
    const TSmallDisk disk(dir.Path("disk"), "1m");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "needs root, to mount a small disk";
    }
    dir.Write("big.txt", Lines(1200000));  // more than the disk holds
    dir.Write("a.txt", "a\nb\n");
    const auto oldOutput = [&](const std::string& name) {
        testing::WriteBytes(dir.Path(name), "old\n");
        ASSERT_EQ(::chmod(dir.Path(name).c_str(), 0640), 0);
    };
    const auto expectOld = [&](const std::string& name) {
        EXPECT_TRUE(ReadBytes(dir.Path(name)) == "old\n") << name << " is not as it was";
        struct stat info {};
        EXPECT_EQ(::stat(dir.Path(name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
    };
    oldOutput("disk/out.txt");
    const TProgramResult full = RunCliAfter(dir.Path(), "", {"-y", "big.txt", "disk/out.txt"});
    EXPECT_EQ(full.Status, 2) << full.Err;
    EXPECT_NE(full.Err.find("disk/out.txt: I/O error (28: No space left on device)"),
              std::string::npos)
        << full.Err;
    expectOld("disk/out.txt");
    EXPECT_EQ(FolderEntries(dir.Path("disk")), std::vector<std::string>{"out.txt"});
    oldOutput("out.txt");
    const TProgramResult limit =
        RunCliAfter(dir.Path(), "ulimit -f 4;", {"-y", "big.txt", "out.txt"});
    EXPECT_EQ(limit.Status, 2) << limit.Err;
    EXPECT_NE(limit.Err.find("out.txt: I/O error (27: File too large)"), std::string::npos)
        << limit.Err;
    expectOld("out.txt");
    // Complete, it is the new text with the old file's rights.
    const TProgramResult done = RunCli(dir, {"-qy", "a.txt", "out.txt"}, TLanguage::English);
    EXPECT_EQ(done.Status, 0) << done.Err;
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), "a\r\nb\r\n");
    struct stat info {};
    EXPECT_EQ(::stat(dir.Path("out.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // Stopped while it waits for more of its input, it is as it was.
    oldOutput("out.txt");
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    const TFileDescriptor fifo(::open(dir.Path("fifo").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(::write(fifo.Get(), "new\n", 4), 4);
    testing::TChildProgram cli(KALVENTO_CLI_PATH,
                               {.Arguments = {"-y", "fifo", "out.txt"},
                                .Folder = dir.Path(),
                                .Environment = LanguageEnvironment(TLanguage::English)});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int waiting = 1; waiting > 0 && std::chrono::steady_clock::now() < deadline;) {
        ::ioctl(fifo.Get(), FIONREAD, &waiting);
    }
    cli.Signal(SIGTERM);
    EXPECT_EQ(cli.Finish().Status, 143);
    expectOld("out.txt");
    // Another name of OUTPUT holds the new text too.
    oldOutput("linked.txt");
    std::filesystem::create_hard_link(dir.Path("linked.txt"), dir.Path("other.txt"));
    const TProgramResult linked = RunCli(dir, {"-qy", "a.txt", "linked.txt"}, TLanguage::English);
    EXPECT_EQ(linked.Status, 0) << linked.Err;
    EXPECT_EQ(ReadBytes(dir.Path("other.txt")), "a\r\nb\r\n");
}

// A text taken for UTF-8 at first, and folded so, may need more room than its own fold by
// Shift-JIS: the room it lacked is no failure of the text, which is converted by what it is.
TEST(CliSystems, RoomEnoughForTheTextButNotForItsFoldAsUtf8) {
    const TTempDir dir;
    std::string line;
    for (int character = 0; character < 30; ++character) {
        line += "\xC3\xA9";  // é in UTF-8, two half-width katakana in Shift-JIS
    }
    std::string text;
    for (int count = 0; count < 40000; ++count) {
        text += line + "\n";
    }
    text += "\x93\xFA\x96\x7B\n";  // 日本 in Shift-JIS, no UTF-8
    dir.Write("late.txt", text);
    const std::string expected = testing::ConvertWholeCharacters(text, TLineBreakStyle::MsDos,
                                                                 TCharacterSet::ShiftJis, false, 5);
    // At five bytes a line the text takes 3.36 MB by Shift-JIS and 3.6 MB folded as UTF-8, of
    // which all but the last block of 64 KiB is written before its first byte of no UTF-8.
    ASSERT_LT(expected.size(), 3300u * 1024);
    ASSERT_GT(
        testing::ConvertWholeCharacters(text, TLineBreakStyle::MsDos, TCharacterSet::Utf8, false, 5)
            .size(),
        1700u * 1024);
    const TProgramResult named =
        RunCliAfter(dir.Path(), "ulimit -f 3300;", {"-qyw", "-W", "5", "late.txt", "out.txt"});
    EXPECT_EQ(named.Status, 0) << named.Err;
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), expected);
    const TProgramResult added =
        RunCliAfter(dir.Path(), "ulimit -f 3300;", {"-qw", "-W", "5", "-a", "late.txt"});
    EXPECT_EQ(added.Status, 0) << added.Err;
    EXPECT_EQ(ReadBytes(dir.Path("late_new.txt")), expected);
}

// One file given under several names is converted once, with one message.
TEST(CliSystems, OneFileUnderSeveralNamesIsConvertedOnce) {
    const TTempDir dir;
    dir.Write("d.txt", "a\nb\n");
    std::filesystem::create_symlink("d.txt", dir.Path("link.txt"));
    std::filesystem::create_hard_link(dir.Path("d.txt"), dir.Path("hard.txt"));
    const TProgramResult result = RunCli(
        dir, {"-i", "-y", "d.txt", "./d.txt", "link.txt", "d.txt", "hard.txt"}, TLanguage::English);
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Err,
              "kalvento-cli: d.txt: conversion complete\n"
              "kalvento-cli: 1 of 1 file converted, 0 refused, 0 failed\n");
    EXPECT_EQ(ReadBytes(dir.Path("d.txt")), "a\r\nb\r\n");
    // Refused under its first name, a file is told once, under it, whatever -j: a later name
    // of it is no file of its own.
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const TTempDir linked;
        linked.Write("d.txt", "a\nb\n");
        std::filesystem::create_symlink("d.txt", linked.Path("link.txt"));
        std::filesystem::create_hard_link(linked.Path("d.txt"), linked.Path("hard.txt"));
        const TProgramResult refused = RunCli(
            linked, {"-j", jobs, "-i", "d.txt", "hard.txt", "./link.txt"}, TLanguage::English);
        EXPECT_EQ(refused.Status, 1) << refused.Err;
        EXPECT_EQ(refused.Err,
                  "kalvento-cli: d.txt: has 1 more name (a hard link), which would keep the old "
                  "text; --yes converts it all the same\n"
                  "kalvento-cli: 0 of 1 file converted, 1 refused, 0 failed\n");
    }
}

// Its first name converted in place and its group put in place (a group of one file, where
// the process may hold few descriptors), a file met again under another name is the new file:
// never converted a second time (read as Shift-JIS again, its UTF-8 would be garbled).
TEST(CliSystems, OneFileIsConvertedOnceAfterItsGroupTookItsPlace) {
    const TTempDir dir;
    const std::string shiftJis = "\x93\xFA\x96\x7B\x8C\xEA\n";  // 日本語
    const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n";
    for (const char* jobs : {"1", "4"}) {
        for (const bool tree : {false, true}) {
            SCOPED_TRACE(std::string("-j ") + jobs + (tree ? " -r" : ""));
            dir.Write("a.txt", shiftJis);
            dir.Write("b.txt", shiftJis);
            std::filesystem::remove(dir.Path("link.txt"));
            std::filesystem::create_symlink("a.txt", dir.Path("link.txt"));
            std::vector<std::string> arguments = {
                "-j", jobs, "-q", "-t", "unix", "-e", "shift_jis", "--to-encoding=utf-8", "-i"};
            if (tree) {
                arguments.insert(arguments.end(), {"-r", "."});
            } else {
                arguments.insert(arguments.end(), {"a.txt", "b.txt", "./a.txt", "link.txt"});
            }
            const TProgramResult result = RunCliAfter(dir.Path(), "ulimit -n 20;", arguments);
            EXPECT_EQ(result.Status, 0) << result.Err;
            EXPECT_EQ(result.Err, "");
            EXPECT_EQ(ReadBytes(dir.Path("a.txt")), utf8);
            EXPECT_EQ(ReadBytes(dir.Path("b.txt")), utf8);
        }
    }
}

// A reader of standard output that has gone (head, a pager that quit) is no news: the usage and
// the version go quietly and succeed, results not taken fail quietly, as a filter's output does.
TEST(CliSystems, AReaderThatHasGoneIsNoNews) {
    const TTempDir dir;
    dir.Write("a.txt", "a\n");
    const auto intoClosedPipe = [&](std::vector<std::string> arguments, int input = -1) {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);
        const TFileDescriptor writeEnd(ends[1]);
        return RunCli(dir, std::move(arguments), TLanguage::English, input, writeEnd.Get());
    };
    for (const char* option : {"--help", "--version"}) {
        const TProgramResult result = intoClosedPipe({option});
        EXPECT_EQ(result.Status, 0) << option;
        EXPECT_EQ(result.Err, "") << option;
    }
    const TProgramResult names = intoClosedPipe({"-n", "a.txt"});
    EXPECT_EQ(names.Status, 2);
    EXPECT_EQ(names.Err, "");
    const TFileDescriptor text(::open(dir.Path("a.txt").c_str(), O_RDONLY | O_CLOEXEC));
    const TProgramResult filter = intoClosedPipe({}, text.Get());
    EXPECT_EQ(filter.Status, 2);
    EXPECT_EQ(filter.Err, "");
}

// A path longer than the system takes in one piece works in every mode, as it does in place.
TEST(CliSystems, NamesBeyondThePathLimitInEveryMode) {
    const TTempDir dir;
    std::string path = ".";
    int folder = ::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::string part(200, 'd');
    while (path.size() < PATH_MAX + 200) {
        ASSERT_EQ(::mkdirat(folder, part.c_str(), 0755), 0);
        const int deeper = ::openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = deeper;
        path += "/" + part;
    }
    const TFileDescriptor deepest(folder);
    const auto write = [&](const char* name, std::string_view bytes) {
        const TFileDescriptor file(
            ::openat(deepest.Get(), name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ASSERT_EQ(::write(file.Get(), bytes.data(), bytes.size()), std::ssize(bytes));
    };
    const auto read = [&](const char* name) {
        const TFileDescriptor file(::openat(deepest.Get(), name, O_RDONLY | O_CLOEXEC));
        char bytes[64] = {};
        const ssize_t count = ::read(file.Get(), bytes, sizeof bytes);
        return std::string(bytes, count > 0 ? static_cast<std::size_t>(count) : 0);
    };
    write("f.txt", "a\nb\n");
    const std::string file = path + "/f.txt";
    EXPECT_EQ(RunCli(dir, {"-a", file}, TLanguage::English).Status, 0);
    EXPECT_EQ(read("f_new.txt"), "a\r\nb\r\n");
    EXPECT_EQ(RunCli(dir, {file, path + "/g.txt"}, TLanguage::English).Status, 0);
    EXPECT_EQ(read("g.txt"), "a\r\nb\r\n");
    const TProgramResult info = RunCli(dir, {"-I", file}, TLanguage::English);
    EXPECT_EQ(info.Status, 0) << info.Err;
    EXPECT_NE(info.Out.find(" crlf=0 lf=2 cr=0 lines=2"), std::string::npos) << info.Out;
    EXPECT_EQ(RunCli(dir, {"-c", file}, TLanguage::English).Status, 1);
    EXPECT_EQ(RunCli(dir, {"-i", file}, TLanguage::English).Status, 0);
    EXPECT_EQ(read("f.txt"), "a\r\nb\r\n");
    // The deepest folders are removed from the bottom up: no name reaches them.
    ::unlinkat(deepest.Get(), "f.txt", 0);
    ::unlinkat(deepest.Get(), "f_new.txt", 0);
    ::unlinkat(deepest.Get(), "g.txt", 0);
    int up = ::openat(deepest.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (path.size() > 1) {
        ::unlinkat(up, part.c_str(), AT_REMOVEDIR);
        const int next = ::openat(up, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(up);
        up = next;
        path.resize(path.rfind('/'));
    }
    ::close(up);
}

// Without /proc (a chroot, a container), in place and --auto still work: as root by the system's
// own way of naming an unnamed file, as another user through a named temporary.
TEST(CliSystems, WithoutProc) {
#ifdef KALVENTO_SANITIZED
    GTEST_SKIP() << "the sanitizers read their options and look for leaks through /proc: run in "
                    "the plain build only";
#endif
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to unmount /proc in a mount namespace of its own";
    }
    const TTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    dir.Write("a.txt", "a\n");
    dir.Write("b.txt", "b\n");
    const std::string noProc = "unshare --mount --propagation private true &&";
    if (RunCliAfter(dir.Path(), noProc, {"--version"}).Status != 0) {
        GTEST_SKIP() << "no mount namespace can be made here";
    }
    const std::string unmounted =
        "exec unshare --mount --propagation private bash -c "
        "'umount -l /proc && exec \"$0\" \"$@\"'";
    const auto run = [&](const std::string& user, std::vector<std::string> arguments) {
        std::vector<std::string> all = {"-c", unmounted + " " + user + " \"$0\" \"$@\"",
                                        KALVENTO_CLI_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunProgram("/bin/bash", {.Arguments = std::move(all),
                                        .Folder = dir.Path(),
                                        .Environment = LanguageEnvironment(TLanguage::English)});
    };
    TProgramResult result = run("", {"-i", "a.txt"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    result = run("", {"-a", "b.txt"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadBytes(dir.Path("a.txt")), "a\r\n");
    EXPECT_EQ(ReadBytes(dir.Path("b_new.txt")), "b\r\n");
    dir.Write("theirs.txt", "c\n");
    ASSERT_EQ(::chown(dir.Path("theirs.txt").c_str(), testing::AnotherUser, testing::AnotherUser),
              0);
    const std::string user = std::to_string(testing::AnotherUser);
    result = run("setpriv --reuid=" + user + " --regid=" + user + " --clear-groups",
                 {"-i", "theirs.txt"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadBytes(dir.Path("theirs.txt")), "c\r\n");
    EXPECT_EQ(FolderEntries(dir.Path()),
              (std::vector<std::string>{"a.txt", "b.txt", "b_new.txt", "theirs.txt"}));
}

// An exFAT disk through FUSE, as removable media are: no hard links, no files without a name, no
// owners, no exchange of two names. Mounted for one test where root may, else skipped; every file
// on it belongs to the user the options name (uid=, gid=), else to root.
class TExfatDisk {
public:
    explicit TExfatDisk(const TTempDir& dir, const std::string& options = {})
        : FFolder(dir.Path("exfat")) {
        const std::string image = dir.Path("exfat.img");
        std::filesystem::create_directory(FFolder);
        const TFileDescriptor made(::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        if (::geteuid() != 0 || ::ftruncate(made.Get(), 16 << 20) != 0 ||
            RunProgram("/bin/sh", {.Arguments = {"-c", "mkfs.exfat \"$0\" >/dev/null 2>&1", image}})
                    .Status != 0) {
            return;
        }
        const TProgramResult device = RunProgram(
            "/bin/sh", {.Arguments = {"-c", "losetup -f --show \"$0\" 2>/dev/null", image}});
        if (device.Status != 0 || device.Out.empty()) {
            return;
        }
        FDevice = device.Out.substr(0, device.Out.find('\n'));
        FMounted = RunProgram("/bin/sh", {.Arguments = {"-c",
                                                        "mount.exfat-fuse -o quiet$2 \"$0\" \"$1\" "
                                                        ">/dev/null 2>&1",
                                                        FDevice, FFolder,
                                                        options.empty() ? "" : "," + options}})
                       .Status == 0;
    }
    ~TExfatDisk() {
        if (FMounted) {
            RunProgram("/bin/sh", {.Arguments = {"-c", "umount \"$0\"", FFolder}});
        }
        if (!FDevice.empty()) {
            RunProgram("/bin/sh", {.Arguments = {"-c", "losetup -d \"$0\"", FDevice}});
        }
    }
    TExfatDisk(const TExfatDisk&) = delete;
    TExfatDisk& operator=(const TExfatDisk&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Folder() const { return FFolder; }

    // The FUSE server behind the disk, or -1 where it is not found.
    pid_t Server() const {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            // Read as it is: a process may end while the list is looked through.
            std::ifstream cmdline(entry.path() / "cmdline");
            std::string line((std::istreambuf_iterator<char>(cmdline)),
                             std::istreambuf_iterator<char>());
            std::replace(line.begin(), line.end(), '\0', ' ');
            if (line.find("mount.exfat-fuse") != std::string::npos &&
                line.find(" " + FFolder) != std::string::npos) {
                return static_cast<pid_t>(std::stol(name));
            }
        }
        return -1;
    }

private:
    std::string FFolder;
    std::string FDevice;
    bool FMounted = false;
};

TEST(CliSystems, ExfatThroughFuse) {
    const TTempDir dir;
    const TExfatDisk disk(dir);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no exFAT disk through FUSE here (needs root, a loop device, "
                        "mkfs.exfat and mount.exfat-fuse)";
    }
    const std::string folder = disk.Folder();
    testing::WriteBytes(folder + "/a.txt", "a\nb\n");
    testing::WriteBytes(folder + "/c.txt", "c\nd\n");
    const auto run = [&](std::vector<std::string> arguments) {
        return RunProgram(KALVENTO_CLI_PATH,
                          {.Arguments = std::move(arguments),
                           .Folder = folder,
                           .Environment = LanguageEnvironment(TLanguage::English)});
    };
    TProgramResult result = run({"-a", "a.txt"});  // no hard link to name the new file by
    EXPECT_EQ(result.Status, 0) << result.Err;
    result = run({"-a", "a.txt"});  // and it is a name nothing may take meanwhile
    EXPECT_EQ(result.Status, 1) << result.Err;
    result = run({"-i", "c.txt"});  // every file has the same owner: nobody else's
    EXPECT_EQ(result.Status, 0) << result.Err;
    result = run({"a.txt", "out.txt"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadBytes(folder + "/a_new.txt"), "a\r\nb\r\n");
    EXPECT_EQ(ReadBytes(folder + "/c.txt"), "c\r\nd\r\n");
    EXPECT_EQ(ReadBytes(folder + "/out.txt"), "a\r\nb\r\n");
    EXPECT_EQ(FolderEntries(folder),
              (std::vector<std::string>{"a.txt", "a_new.txt", "c.txt", "out.txt"}));
}

// A batch of --auto on a terminal: the first file's new output waits to take its name while the
// question about the second file's output waits for its answer, and meanwhile another program
// edits the first output (a file of the same size) or makes a file of its name. What it did
// stays, whatever the system lacks that the commit could lean on: a lease on the file replaced
// (root without CAP_LEASE, on a file of another user), a file without a name that takes its name
// as O_EXCL would make it (exFAT through FUSE; no /proc, for a user who is not root).
struct TMeanwhileCase {
    const char* Name;
    friend void PrintTo(const TMeanwhileCase& c, std::ostream* out) { *out << c.Name; }
    bool OutputExists;         // a_new.txt is there to be replaced, and is edited; else it is made
    std::string Wrapper = {};  // the shell words that run the program (RunOnTerminal)
    bool TheirFiles = false;   // the folder and its files are another user's
    bool WithoutProc = false;  // run as that user, without /proc
    bool Exfat = false;        // on an exFAT disk through FUSE
};

class CliMeanwhileTest : public ::testing::TestWithParam<TMeanwhileCase> {};

TEST_P(CliMeanwhileTest, WhatAnotherProgramDidStays) {
    const TMeanwhileCase& c = GetParam();
    if ((c.TheirFiles || c.Exfat) && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give files to another user or to mount a disk";
    }
#ifdef KALVENTO_SANITIZED
    if (c.WithoutProc) {
        GTEST_SKIP() << "the sanitizers read their options and look for leaks through /proc: run "
                        "in the plain build only";
    }
#endif
    const TTempDir dir;
    const std::string user = std::to_string(testing::AnotherUser);
    std::optional<TExfatDisk> disk;
    std::string folder = dir.Path();
    if (c.Exfat) {
        // Owners are the disk's: all another user's where the files are to be theirs.
        disk.emplace(dir, c.TheirFiles ? "uid=" + user + ",gid=" + user : "");
        if (!disk->Mounted()) {
            GTEST_SKIP() << "no exFAT disk through FUSE here (needs a loop device, mkfs.exfat "
                            "and mount.exfat-fuse)";
        }
        folder = disk->Folder();
    }
    if (c.WithoutProc &&
        RunCliAfter(dir.Path(), "unshare --mount --propagation private true &&", {"--version"})
                .Status != 0) {
        GTEST_SKIP() << "no mount namespace can be made here";
    }
    const std::string wrapper =
        c.WithoutProc ? "exec unshare --mount --propagation private bash -c 'umount -l /proc && "
                        "exec setpriv --reuid=" +
                            user + " --regid=" + user + " --clear-groups \"$0\" \"$@\"'"
                      : c.Wrapper;
    const std::string output = folder + "/a_new.txt";
    testing::WriteBytes(folder + "/a.txt", "a\nb\n");
    testing::WriteBytes(folder + "/b.txt", "c\nd\n");
    testing::WriteBytes(folder + "/b_new.txt", "old b\n");
    if (c.OutputExists) {
        testing::WriteBytes(output, "old a\n");
        // Written a while ago: an edit made now changes its time, as one during a long run does.
        const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, output.c_str(), times, 0), 0);
    }
    if (c.TheirFiles && !c.Exfat) {
        for (const std::string& name : FolderEntries(folder)) {
            ASSERT_EQ(
                ::chown((folder + "/" + name).c_str(), testing::AnotherUser, testing::AnotherUser),
                0);
        }
        ASSERT_EQ(::chown(folder.c_str(), testing::AnotherUser, testing::AnotherUser), 0);
    }
    const int aboutB = c.OutputExists ? 1 : 0;  // the question about b_new.txt
    const std::string theirs = c.OutputExists ? "Eld a\n" : "made meanwhile\n";
    const TProgramResult result = testing::RunOnTerminal(
        dir, {"-a", folder + "/a.txt", folder + "/b.txt"},
        [&](int question) {
            if (question == aboutB) {
                if (c.OutputExists) {
                    const TFileDescriptor file(::open(output.c_str(), O_WRONLY | O_CLOEXEC));
                    EXPECT_EQ(::pwrite(file.Get(), "E", 1, 0), 1);
                } else {
                    testing::WriteBytes(output, theirs);
                }
            }
            return std::string("y\n");
        },
        TLanguage::English, wrapper);
    EXPECT_EQ(result.Status, 2) << result.Out;  // a file error: the run did not do its part
    EXPECT_NE(result.Out.find("a.txt: a file changed during the conversion; " + output +
                              " is left as it was"),
              std::string::npos)
        << result.Out;
    EXPECT_NE(result.Out.find("1 of 2 files converted, 0 refused, 1 failed"), std::string::npos)
        << result.Out;
    EXPECT_EQ(ReadBytes(output), theirs);
    EXPECT_EQ(ReadBytes(folder + "/b_new.txt"), "c\r\nd\r\n");
    EXPECT_EQ(FolderEntries(folder),
              (std::vector<std::string>{"a.txt", "a_new.txt", "b.txt", "b_new.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliMeanwhileTest,
    ::testing::Values(TMeanwhileCase{.Name = "EditedWithALease", .OutputExists = true},
                      TMeanwhileCase{.Name = "EditedWithoutALease",
                                     .OutputExists = true,
                                     .Wrapper = "exec setpriv --bounding-set -lease",
                                     .TheirFiles = true},
                      // Where two names cannot be exchanged either (FUSE), the look before the
                      // rename over the output is all that keeps the edit.
                      TMeanwhileCase{.Name = "EditedWithoutALeaseOnExfat",
                                     .OutputExists = true,
                                     .Wrapper = "exec setpriv --bounding-set -lease",
                                     .TheirFiles = true,
                                     .Exfat = true},
                      TMeanwhileCase{.Name = "NameTaken", .OutputExists = false},
                      TMeanwhileCase{
                          .Name = "NameTakenOnExfat", .OutputExists = false, .Exfat = true},
                      TMeanwhileCase{.Name = "NameTakenWithoutProc",
                                     .OutputExists = false,
                                     .TheirFiles = true,
                                     .WithoutProc = true}),
    testing::TCaseName());

// A folder whose names can be added but never taken away would keep a temporary name beside
// every file: nothing is made there, and each file says why.
TEST(CliSystems, AppendOnlyFolderLeavesNothingBehind) {
    const TTempDir dir;
    std::filesystem::create_directory(dir.Path("folder"));
    dir.Write("folder/a.txt", "a\n");
    const TFileDescriptor folder(::open(dir.Path("folder").c_str(), O_RDONLY | O_DIRECTORY));
    int flags = 0;
    if (::ioctl(folder.Get(), FS_IOC_GETFLAGS, &flags) != 0) {
        GTEST_SKIP() << "this file system keeps no append-only flag";
    }
    const int appendOnly = flags | FS_APPEND_FL;
    if (::ioctl(folder.Get(), FS_IOC_SETFLAGS, &appendOnly) != 0) {
        GTEST_SKIP() << "the append-only flag cannot be set here (it needs root)";
    }
    const TProgramResult result = RunCli(dir, {"-i", "folder/a.txt"}, TLanguage::English);
    const std::vector<std::string> entries = FolderEntries(dir.Path("folder"));
    ::ioctl(folder.Get(), FS_IOC_SETFLAGS, &flags);
    EXPECT_EQ(result.Status, 2) << result.Err;
    EXPECT_NE(result.Err.find("folder/a.txt: access denied (Operation not permitted)"),
              std::string::npos)
        << result.Err;
    EXPECT_EQ(entries, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(ReadBytes(dir.Path("folder/a.txt")), "a\n");
}

// The first stop ends the run within a moment, in every mode, even while the file it is on is
// blocked where no signal reaches it: in an open on a file system whose server does not answer,
// on the program's own thread (-j 1, one file, INPUT OUTPUT, the queries) or on a worker's.
// The run tells what a stop of its mode tells, every file stays as it was, and the status is
// the signal's. (The queries, which write nothing, are ended by the signal itself.)
struct TBlockedStopCase {
    const char* Name;
    friend void PrintTo(const TBlockedStopCase& c, std::ostream* out) { *out << c.Name; }
    std::vector<std::string> Arguments;  // exfat/c.txt is the file on the disk that does not answer
    int Signal;
    std::string Err;  // all that is told
};

class CliBlockedStopTest : public ::testing::TestWithParam<TBlockedStopCase> {};

TEST_P(CliBlockedStopTest, TheFirstStopEndsTheRun) {
    const TBlockedStopCase& c = GetParam();
    const TTempDir dir;
    const TExfatDisk disk(dir);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no exFAT disk through FUSE here (needs root, a loop device, "
                        "mkfs.exfat and mount.exfat-fuse)";
    }
    const pid_t server = disk.Server();
    ASSERT_GT(server, 0) << "the disk's FUSE server was not found";
    testing::WriteBytes(disk.Folder() + "/c.txt", "c\n");
    for (const char* name : {"a.txt", "b.txt", "d.txt"}) {
        dir.Write(name, "x\n");
    }
    // The server stopped, and let go on whichever way the test leaves, so the disk can go.
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    const std::shared_ptr<void> goOn(nullptr, [server](void*) { ::kill(server, SIGCONT); });
    std::optional<TProgramResult> result;
    {
        testing::TChildProgram cli(KALVENTO_CLI_PATH,
                                   {.Arguments = c.Arguments,
                                    .Folder = dir.Path(),
                                    .Environment = LanguageEnvironment(TLanguage::English)});
        // Once a thread waits for the server's answer (or the wait cannot be seen here).
        const std::string tasks = "/proc/" + std::to_string(cli.Pid()) + "/task";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (bool waits = false; !waits && std::chrono::steady_clock::now() < deadline;) {
            try {  // a thread may end while its list is looked through
                for (const auto& task : std::filesystem::directory_iterator(tasks)) {
                    std::ifstream wchan(task.path() / "wchan");
                    std::string where;
                    waits = waits || (std::getline(wchan, where) && where == "request_wait_answer");
                }
            } catch (const std::filesystem::filesystem_error&) {
            }
        }
        cli.Signal(c.Signal);
        const bool ended = cli.WaitForEnd(std::chrono::seconds(5));
        EXPECT_TRUE(ended) << "the first stop did not end the run";
        if (!ended) {
            cli.Signal(SIGKILL);
        }
        ::kill(server, SIGCONT);
        result = cli.Finish();
    }
    EXPECT_EQ(result->Status, 128 + c.Signal) << result->Err;
    EXPECT_EQ(result->Err, c.Err);
    EXPECT_EQ(result->Out, "");
    for (const char* name : {"a.txt", "b.txt", "d.txt"}) {
        EXPECT_EQ(ReadBytes(dir.Path(name)), "x\n") << name;
    }
    EXPECT_EQ(ReadBytes(disk.Folder() + "/c.txt"), "c\n");
    EXPECT_EQ(FolderEntries(dir.Path()),
              (std::vector<std::string>{"a.txt", "b.txt", "d.txt", "exfat", "exfat.img"}));
    EXPECT_EQ(FolderEntries(disk.Folder()), std::vector<std::string>{"c.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBlockedStopTest,
    ::testing::Values(
        TBlockedStopCase{
            .Name = "InPlaceOnFourJobs",
            .Arguments = {"-j", "4", "-i", "a.txt", "b.txt", "exfat/c.txt", "d.txt"},
            .Signal = SIGTERM,
            .Err = "kalvento-cli: stopped: 0 of 4 files converted, 0 refused, 0 failed\n"},
        // a.txt and b.txt are converted and wait for their group, which never takes its place.
        TBlockedStopCase{
            .Name = "InPlaceOnOneJob",
            .Arguments = {"-j", "1", "-i", "a.txt", "b.txt", "exfat/c.txt", "d.txt"},
            .Signal = SIGINT,
            .Err = "kalvento-cli: stopped: 0 of 4 files converted, 0 refused, 0 failed\n"},
        TBlockedStopCase{
            .Name = "InPlaceOneFile",
            .Arguments = {"-i", "exfat/c.txt"},
            .Signal = SIGHUP,
            .Err = "kalvento-cli: stopped: 0 of 1 file converted, 0 refused, 0 failed\n"},
        TBlockedStopCase{
            .Name = "AutoOneFile",
            .Arguments = {"-a", "exfat/c.txt"},
            .Signal = SIGTERM,
            .Err = "kalvento-cli: stopped: 0 of 1 file converted, 0 refused, 0 failed\n"},
        // An existing OUTPUT stays as it was.
        TBlockedStopCase{.Name = "InputOutput",
                         .Arguments = {"-y", "exfat/c.txt", "d.txt"},
                         .Signal = SIGINT,
                         .Err = "kalvento-cli: exfat/c.txt: conversion stopped\n"},
        TBlockedStopCase{
            .Name = "Check", .Arguments = {"--check", "exfat/c.txt"}, .Signal = SIGTERM, .Err = ""},
        TBlockedStopCase{
            .Name = "Info", .Arguments = {"--info", "exfat/c.txt"}, .Signal = SIGHUP, .Err = ""}),
    testing::TCaseName());

// Where the system gives no more threads (ulimit -u, a container's pids.max), -j goes on with
// the threads it has, or with none, and does what one job does.
TEST(CliSystems, ThreadsRefusedAreFewerJobs) {
#ifdef KALVENTO_SANITIZED
    GTEST_SKIP() << "the leak check needs a thread of its own at the end: run in the plain build "
                    "only";
#endif
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as a user whom a limit of processes binds";
    }
    // A user of this test's own, whom no other test's programs count against.
    const std::string user = "61207";
    const TTempDir dir;
    ASSERT_EQ(::chown(dir.Path().c_str(), 61207, 61207), 0);
    const std::vector<std::string> names = WriteFiles(dir.Path(), 6, "a\nb\n");
    for (const std::string& name : names) {
        ASSERT_EQ(::chown(dir.Path(name).c_str(), 61207, 61207), 0);
    }
    const auto run = [&](const char* processes, std::vector<std::string> arguments) {
        std::vector<std::string> all = {"-c",
                                        std::string("ulimit -u ") + processes +
                                            "; exec setpriv --reuid=" + user + " --regid=" + user +
                                            " --clear-groups \"$0\" \"$@\"",
                                        KALVENTO_CLI_PATH, "-j", "4"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        all.insert(all.end(), names.begin(), names.end());
        return RunProgram("/bin/bash", {.Arguments = std::move(all),
                                        .Folder = dir.Path(),
                                        .Environment = LanguageEnvironment(TLanguage::English)});
    };
    for (const char* processes : {"1", "2"}) {
        SCOPED_TRACE(std::string("ulimit -u ") + processes);
        for (const std::string& name : names) {
            testing::WriteBytes(dir.Path(name), "a\nb\n");
        }
        const TProgramResult check = run(processes, {"-c"});
        EXPECT_EQ(check.Status, 1) << check.Err;
        EXPECT_EQ(check.Out, "f1.txt\nf2.txt\nf3.txt\nf4.txt\nf5.txt\nf6.txt\n");
        const TProgramResult inPlace = run(processes, {"-q", "-i"});
        EXPECT_EQ(inPlace.Status, 0) << inPlace.Err;
        EXPECT_EQ(inPlace.Err, "");
        for (const std::string& name : names) {
            EXPECT_EQ(ReadBytes(dir.Path(name)), "a\r\nb\r\n") << name;
        }
    }
}

}  // namespace
}  // namespace kalvento
