// kalvento-cli as the usual text tools are used: standard input and output, many files, files
// converted in place, kept permissions and times, and the same texts as the window's in Japanese.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/actions/CoreTexts.h"
#include "core/file/FileDescriptor.h"
#include "core/file/FileErrors.h"
#include "tests/cli/CliRun.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConvertWhole.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::AnotherUser;
using testing::ConvertWhole;
using testing::ExpectErrHolds;
using testing::FolderEntries;
using testing::ReadBytes;
using testing::RunCli;
using testing::RunCliAsAnotherUser;
using testing::TLanguage;
using testing::TProgramResult;
using testing::TTempDir;
using testing::WriteBytes;

// The input mixes a bare LF, a CR LF and a last line with no break; Converted is what a run with
// no -t writes: every break CR LF, and no break added after "three".
const std::string Text = "one\ntwo\r\nthree";
const std::string Converted = "one\r\ntwo\r\nthree";

// A pipe whose write end holds the given bytes and is closed: standard input for a run.
TFileDescriptor InputPipe(const std::string& bytes) {
    // Every byte is written before the child starts, so a run sees the whole input and then end of
    // file once the write end is closed; an input larger than the pipe's buffer would block this
    // write, since nothing reads yet.
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    // Only the read end is kept, owned by the returned descriptor; with an empty string the run's
    // standard input is at its end at once.
    return TFileDescriptor(ends[0]);
}

// What a case prepares in its folder, runs, and finds afterwards.
struct TFilesCase {
    // PrintTo prints only this name, so a failing case is reported by it rather than by its
    // fields.
    const char* Name;
    friend void PrintTo(const TFilesCase& c, std::ostream* out) { *out << c.Name; }
    // Runs after the fixed files of every case are made, and after their chown for another user's
    // run, so what it makes is root's in such a run.
    std::function<void(const TTempDir&)> Prepare = {};
    std::vector<std::string> Arguments = {};
    std::string Input = {};  // what standard input holds
    int Status = 0;
    std::string Out = {};      // all of standard output
    // Every run is in English, so this part is matched against the English wording.
    std::string ErrPart = {};  // a part of standard error, in English; none: it is empty
    std::vector<std::pair<std::string, std::string>> Files = {};  // names and what they hold
    // An empty list leaves the folder unchecked, so a case cannot ask for an empty folder this
    // way; none is, since a.txt, b.txt and folder are always there.
    std::vector<std::string> Entries = {};  // all the folder holds, when given
    bool AsAnotherUser = false;             // run by a user who is not root, in that user's folder
};

class CliFilesTest : public ::testing::TestWithParam<TFilesCase> {};

// Each case gets a fresh folder, a pipe as standard input and one run; the checks follow in the
// case's field order.
TEST_P(CliFilesTest, DoesWhatTheCaseSays) {
    const TFilesCase& c = GetParam();
    // Giving files to another user and running as that user need root, so such cases are skipped
    // for anyone else.
    if (c.AsAnotherUser && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as another user";
    }
    const TTempDir dir;
    // Every case starts from these three entries: a.txt with mixed breaks, b.txt with CR alone,
    // and an empty folder.
    dir.Write("a.txt", Text);
    dir.Write("b.txt", "b\rb");
    std::filesystem::create_directory(dir.Path("folder"));
    if (c.AsAnotherUser) {
        // The folder itself is handed over too, so the other user can make and rename files in it,
        // as an in-place conversion or --auto needs.
        for (const std::string& name :
             {dir.Path(), dir.Path("a.txt"), dir.Path("b.txt"), dir.Path("folder")}) {
            ASSERT_EQ(::chown(name.c_str(), AnotherUser, AnotherUser), 0) << name;
        }
    }
    if (c.Prepare) {
        c.Prepare(dir);  // made by this process: root's where the run is another user's
    }
    // Made even when Input is empty, so a run never reads the test's own standard input.
    const TFileDescriptor input = InputPipe(c.Input);
    const TProgramResult result =
        c.AsAnotherUser ? RunCliAsAnotherUser(dir, c.Arguments, TLanguage::English, input.Get())
                        : RunCli(dir, c.Arguments, TLanguage::English, input.Get());
    EXPECT_EQ(result.Status, c.Status) << result.Err;
    EXPECT_EQ(result.Out, c.Out);
    // The case's part of standard error must appear in it, or an empty ErrPart requires it to be
    // empty, per the field's rule.
    ExpectErrHolds(result.Err, c.ErrPart);
    for (const auto& [name, bytes] : c.Files) {
        EXPECT_EQ(ReadBytes(dir.Path(name)), bytes) << name;
    }
    // Checked only when a case lists entries, to catch outputs or temporary files left behind.
    if (!c.Entries.empty()) {
        EXPECT_EQ(FolderEntries(dir.Path()), c.Entries);
    }
}

// The entries every case begins with; a case that expects them says that the run added and left
// nothing.
const std::vector<std::string> Untouched = {"a.txt", "b.txt", "folder"};

// Gives a.txt a second name, so its link count is two, which an in-place run refuses without -y.
void HardLinkToA(const TTempDir& dir) {
    std::filesystem::create_hard_link(dir.Path("a.txt"), dir.Path("hard.txt"));
}

// Split after the first escape because a hex escape takes every hex digit that follows, and E and
// F are hex digits; the length is given because of the NUL bytes, which make the file look binary.
const std::string Binary(
    "\x7F"
    "ELF\x02\x01\x01\0\0\0\n",
    12);

// A link.txt to a.txt, of the given owner.
std::function<void(const TTempDir&)> LinkToA(unsigned owner) {
    // lchown changes the owner of the link itself, not of a.txt; the cases pass 0, AnotherUser, or
    // 1234 as a third user.
    return [owner](const TTempDir& dir) {
        std::filesystem::create_symlink("a.txt", dir.Path("link.txt"));
        ASSERT_EQ(::lchown(dir.Path("link.txt").c_str(), owner, owner), 0);
    };
}

// The binary file sits beside a.txt so a case can check that the run goes on to the next file.
void WithBinary(const TTempDir& dir) {
    dir.Write("bin.dat", Binary);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFilesTest,
    ::testing::Values(
        TFilesCase{.Name = "StandardInputToAFile",
                   .Arguments = {"-", "out.txt"},
                   .Input = Text,
                   .ErrPart = "conversion complete",
                   .Files = {{"out.txt", Converted}}},
        TFilesCase{.Name = "AFileToStandardOutput",
                   .Arguments = {"--to", "mac", "a.txt", "-"},
                   .Out = "one\rtwo\rthree",
                   .Entries = Untouched},
        TFilesCase{.Name = "StandardInputAloneIsAFilter",
                   .Arguments = {"-t", "unix", "-"},
                   .Input = Text,
                   .Out = "one\ntwo\nthree",
                   .Entries = Untouched},
        TFilesCase{.Name = "AfterDoubleDashADashIsAName",
                   .Prepare = [](const TTempDir& d) { d.Write("-", "dash\n"); },
                   .Arguments = {"-y", "--", "-"},
                   .ErrPart = "conversion complete",
                   .Files = {{"-_new", "dash\r\n"}}},
        TFilesCase{.Name = "AutoConvertsEachAndGoesOnPastRefusals",
                   .Arguments = {"-a", "a.txt", "missing.txt", "b.txt", "folder"},
                   .Status = 2,  // a FILE that names no file is a file error
                   .ErrPart = "kalvento-cli: 2 of 4 files converted, 0 refused, 2 failed\n",
                   .Files = {{"a_new.txt", Converted}, {"b_new.txt", "b\r\nb"}},
                   .Entries = {"a.txt", "a_new.txt", "b.txt", "b_new.txt", "folder"}},
        TFilesCase{.Name = "AutoTellsEachFilesProblemWithItsName",
                   .Arguments = {"--auto", "missing.txt", "a.txt"},
                   .Status = 2,
                   .ErrPart = "kalvento-cli: missing.txt: the input file was not found (No "
                              "such file or directory)\n"},
        TFilesCase{
            .Name = "AutoEndsWithTheWorstStatus",
            .Prepare =
                [](const TTempDir& d) { std::filesystem::create_directory(d.Path("b_new.txt")); },
            .Arguments = {"-a", "b.txt", "missing.txt", "a.txt"},
            .Status = 2,
            .ErrPart = "kalvento-cli: 1 of 3 files converted, 0 refused, 2 failed\n",
            .Files = {{"a_new.txt", Converted}}},
        TFilesCase{.Name = "QuietAutoTellsNothingWhenAllWent",
                   .Arguments = {"-qa", "a.txt", "b.txt"},
                   .Files = {{"a_new.txt", Converted}}},
        TFilesCase{.Name = "QuietAutoStillTellsWhatDidNotConvert",
                   .Arguments = {"-qa", "a.txt", "missing.txt"},
                   .Status = 2,
                   .ErrPart = "kalvento-cli: 1 of 2 files converted, 0 refused, 1 failed\n",
                   .Files = {{"a_new.txt", Converted}}},
        TFilesCase{.Name = "InPlaceReplacesEachFile",
                   .Arguments = {"-i", "-t", "unix", "a.txt", "b.txt"},
                   .ErrPart = "kalvento-cli: 2 of 2 files converted, 0 refused, 0 failed\n",
                   .Files = {{"a.txt", "one\ntwo\nthree"}, {"b.txt", "b\nb"}},
                   .Entries = Untouched},
        TFilesCase{.Name = "InPlaceTwiceIsInPlace",
                   .Arguments = {"-q", "-i", "--in-place", "-t", "unix", "a.txt"},
                   .Files = {{"a.txt", "one\ntwo\nthree"}},
                   .Entries = Untouched},
        TFilesCase{.Name = "InPlaceRefusesAFileWithHardLinks",
                   .Prepare = HardLinkToA,
                   .Arguments = {"-i", "a.txt"},
                   .Status = 1,
                   .ErrPart = "kalvento-cli: a.txt: has 1 more name (a hard link), which would "
                              "keep the old text; --yes converts it all the same\n",
                   .Files = {{"a.txt", Text}, {"hard.txt", Text}}},
        TFilesCase{.Name = "InPlaceWithYesBreaksTheHardLink",
                   .Prepare = HardLinkToA,
                   .Arguments = {"-iy", "a.txt"},
                   .ErrPart = "kalvento-cli: a.txt: conversion complete\n",
                   .Files = {{"a.txt", Converted}, {"hard.txt", Text}}},
        TFilesCase{
            .Name = "InPlaceFollowsASymbolicLink",
            .Prepare =
                [](const TTempDir& d) {
                    // A relative target, resolved from the folder; the conversion lands in a.txt
                    // and link.txt stays a link.
                    std::filesystem::create_symlink("a.txt", d.Path("link.txt"));
                },
            .Arguments = {"-i", "link.txt"},
            .ErrPart = "kalvento-cli: link.txt: conversion complete\n",
            .Files = {{"a.txt", Converted}},
            .Entries = {"a.txt", "b.txt", "folder", "link.txt"}},
        // For a user who is not root, the links that lead a replacement are that user's own and
        // root's, in the name or a folder of its path; a third user's is not followed.
        TFilesCase{.Name = "AnotherUserFollowsRootsLink",
                   .Prepare = LinkToA(0),
                   .Arguments = {"-i", "link.txt"},
                   .ErrPart = "kalvento-cli: link.txt: conversion complete\n",
                   .Files = {{"a.txt", Converted}},
                   .Entries = {"a.txt", "b.txt", "folder", "link.txt"},
                   .AsAnotherUser = true},
        TFilesCase{
            .Name = "AnotherUserFollowsRootsFolderLink",
            .Prepare =
                [](const TTempDir& d) { std::filesystem::create_symlink(".", d.Path("here")); },
            .Arguments = {"-i", "here/a.txt"},
            .ErrPart = "kalvento-cli: here/a.txt: conversion complete\n",
            .Files = {{"a.txt", Converted}},
            .Entries = {"a.txt", "b.txt", "folder", "here"},
            .AsAnotherUser = true},
        TFilesCase{.Name = "AnotherUserFollowsTheirOwnLink",
                   .Prepare = LinkToA(AnotherUser),
                   .Arguments = {"-i", "link.txt"},
                   .ErrPart = "kalvento-cli: link.txt: conversion complete\n",
                   .Files = {{"a.txt", Converted}},
                   .Entries = {"a.txt", "b.txt", "folder", "link.txt"},
                   .AsAnotherUser = true},
        TFilesCase{.Name = "AnotherUserLeavesAThirdUsersLink",
                   .Prepare = LinkToA(1234),
                   .Arguments = {"-i", "link.txt"},
                   .Status = 1,
                   .ErrPart = "kalvento-cli: link.txt: leads through a symbolic link of another "
                              "user, which is not followed; left as it was\n",
                   .Files = {{"a.txt", Text}},
                   .Entries = {"a.txt", "b.txt", "folder", "link.txt"},
                   .AsAnotherUser = true},
        // The queries read what a conversion would read: never through a third user's link,
        // as the name or a folder of its path.
        TFilesCase{.Name = "CheckLeavesAThirdUsersLink",
                   .Prepare = LinkToA(1234),
                   .Arguments = {"-c", "link.txt"},
                   .Status = 1,
                   .ErrPart = "kalvento-cli: link.txt: leads through a symbolic link of another "
                              "user, which is not followed; left as it was\n",
                   .AsAnotherUser = true},
        TFilesCase{
            .Name = "InfoLeavesANameBehindAThirdUsersFolderLink",
            .Prepare =
                [](const TTempDir& d) {
                    // The link points at its own folder, so here/a.txt reaches a.txt only by
                    // passing through a folder link.
                    std::filesystem::create_symlink(".", d.Path("here"));
                    // Owned by a third user, the folder link stops here/a.txt while b.txt, named
                    // after it, is still counted; the single refusal makes the status 1.
                    ASSERT_EQ(::lchown(d.Path("here").c_str(), 1234, 1234), 0);
                },
            .Arguments = {"-I", "here/a.txt", "b.txt"},
            .Status = 1,
            .Out = "b.txt crlf=0 lf=0 cr=1 lines=2 longest=1 over80=0 encoding=ascii\n",
            .ErrPart = "kalvento-cli: here/a.txt: leads through a symbolic link of another "
                       "user, which is not followed; left as it was\n",
            .AsAnotherUser = true},
        TFilesCase{.Name = "AnalyseLeavesAThirdUsersLink",
                   .Prepare = LinkToA(1234),
                   .Arguments = {"-A", "link.txt"},
                   .Status = 1,
                   .ErrPart = "kalvento-cli: link.txt: leads through a symbolic link of another "
                              "user, which is not followed; left as it was\n",
                   .AsAnotherUser = true},
        // --auto's derived name holding a third user's file in a folder where only a file's
        // owner may replace it (/tmp): refused, the file as it was, never written into.
        TFilesCase{
            .Name = "AutoLeavesAThirdUsersOutputInAStickyFolder",
            .Prepare =
                [](const TTempDir& d) {
                    // 01777 lets anyone make files in shared, but the sticky bit lets only a
                    // file's owner (or the folder's, or root) remove or rename one.
                    std::filesystem::create_directory(d.Path("shared"));
                    ASSERT_EQ(::chmod(d.Path("shared").c_str(), 01777), 0);
                    // a_new.txt is the name --auto derives for a.txt, made here beforehand.
                    d.Write("shared/a.txt", Text);
                    const std::string theirs = d.Write("shared/a_new.txt", "theirs\n");
                    // Writable by anyone, so only the ownership by user 1234 in a sticky folder
                    // stands between the run and rewriting it; the case expects it to keep its
                    // bytes.
                    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
                    ASSERT_EQ(::chown(theirs.c_str(), 1234, 1234), 0);
                },
            .Arguments = {"-y", "-a", "shared/a.txt"},
            .Status = 1,
            .ErrPart = "kalvento-cli: shared/a.txt: shared/a_new.txt belongs to another "
                       "user, and this folder lets only its owner replace it; it is left "
                       "as it was\n",
            .Files = {{"shared/a_new.txt", "theirs\n"}},
            .AsAnotherUser = true},
        TFilesCase{.Name = "InPlaceOfAFifoIsRefused",
                   .Prepare = [](const TTempDir& d) { ::mkfifo(d.Path("fifo").c_str(), 0600); },
                   .Arguments = {"-i", "fifo", "a.txt"},
                   .Status = 1,
                   .ErrPart = "kalvento-cli: fifo: not a plain file: only a plain file can be "
                              "converted in place\n",
                   .Files = {{"a.txt", Converted}}},
        TFilesCase{.Name = "InPlaceSkipsABinaryFileAndGoesOn",
                   .Prepare = WithBinary,
                   .Arguments = {"-i", "bin.dat", "a.txt"},
                   .Status = 1,
                   .ErrPart = "kalvento-cli: bin.dat: holds NUL bytes, as a binary file does; "
                              "skipped (--force converts it)\n"
                              "kalvento-cli: a.txt: conversion complete\n"
                              "kalvento-cli: 1 of 2 files converted, 1 refused, 0 failed\n",
                   .Files = {{"bin.dat", Binary}, {"a.txt", Converted}},
                   .Entries = {"a.txt", "b.txt", "bin.dat", "folder"}},
        TFilesCase{.Name = "ForceConvertsABinaryFile",
                   .Prepare = WithBinary,
                   .Arguments = {"-qi", "--force", "bin.dat"},
                   .Files = {{"bin.dat", std::string("\x7F"
                                                     "ELF\x02\x01\x01\0\0\0\r\n",
                                                     13)}}},
        TFilesCase{
            .Name = "AutoSkipsDataAfterTheEndMark",
            .Prepare =
                [](const TTempDir& d) {
                    // Split so that the b after 0x1A is not read as another hex digit of the
                    // escape; data follows the Ctrl+Z, which is what --auto refuses.
                    d.Write("z.txt",
                            "a\n\x1A"
                            "b\n");
                },
            .Arguments = {"-a", "z.txt"},
            .Status = 1,
            .ErrPart = "kalvento-cli: z.txt: has data after its first Ctrl+Z (0x1A), which "
                       "a conversion would drop; skipped (--force converts it)\n",
            .Entries = {"a.txt", "b.txt", "folder", "z.txt"}},
        TFilesCase{.Name = "AutoConvertsAFinalEndMarkAlone",
                   .Prepare = [](const TTempDir& d) { d.Write("z.txt", "a\n\x1A"); },
                   .Arguments = {"-qa", "z.txt"},
                   .Files = {{"z_new.txt", "a\r\n"}}},
        TFilesCase{.Name = "AutoNeverWritesOverAnotherInput",
                   .Prepare = [](const TTempDir& d) { d.Write("a_new.txt", "A\n"); },
                   .Arguments = {"-y", "-a", "a.txt", "a_new.txt"},
                   .Status = 1,
                   .ErrPart = "kalvento-cli: a.txt: a_new.txt is also an input of this run; it is "
                              "left as it was\n",
                   .Files = {{"a_new.txt", "A\n"}, {"a_new_new.txt", "A\r\n"}},
                   .Entries = {"a.txt", "a_new.txt", "a_new_new.txt", "b.txt", "folder"}},
        // The same file under another name is that input all the same.
        TFilesCase{
            .Name = "AutoNeverWritesOverAnotherInputUnderAnotherName",
            .Prepare =
                [](const TTempDir& d) {
                    // a_new.txt and b.txt are one file, so a.txt's derived output is an input of
                    // this run; a.txt is refused while b.txt still converts into b_new.txt.
                    std::filesystem::create_hard_link(d.Path("b.txt"), d.Path("a_new.txt"));
                },
            .Arguments = {"-y", "-a", "a.txt", "b.txt"},
            .Status = 1,
            .ErrPart = "kalvento-cli: a.txt: a_new.txt is also an input of this run; it is "
                       "left as it was\n",
            .Files = {{"a_new.txt", "b\rb"}, {"b.txt", "b\rb"}, {"b_new.txt", "b\r\nb"}},
            .Entries = {"a.txt", "a_new.txt", "b.txt", "b_new.txt", "folder"}},
        // A name counts whether a file has it yet or not: an output that is the name of a later
        // input, or where a later input's link leads, is never made before that input is read.
        TFilesCase{.Name = "AutoNeverMakesAnInputNotYetThere",
                   .Arguments = {"-y", "-a", "a.txt", "./a_new.txt"},
                   .Status = 2,
                   .ErrPart = "kalvento-cli: a.txt: a_new.txt is also an input of this run; it is "
                              "left as it was\n"
                              "kalvento-cli: ./a_new.txt: the input file was not found (No such "
                              "file or directory)\n"
                              "kalvento-cli: 0 of 2 files converted, 1 refused, 1 failed\n",
                   .Entries = Untouched},
        TFilesCase{
            .Name = "AutoNeverMakesWhereALaterInputsLinkLeads",
            .Prepare =
                [](const TTempDir& d) {
                    // link.txt points at a_new.txt, which does not exist yet; writing a.txt's
                    // output would make the file that the later input link.txt reads, so a.txt is
                    // refused and link.txt then fails as not found.
                    std::filesystem::create_symlink("a_new.txt", d.Path("link.txt"));
                },
            .Arguments = {"-y", "-a", "a.txt", "link.txt"},
            .Status = 2,
            .ErrPart = "kalvento-cli: a.txt: a_new.txt is also an input of this run; it is left "
                       "as it was\n",
            .Entries = {"a.txt", "b.txt", "folder", "link.txt"}},
        TFilesCase{
            .Name = "AutoRefusesADanglingLink",
            .Prepare =
                [](const TTempDir& d) {
                    // a_new.txt is a link to a file not there; the run refuses to write through
                    // it, so folder/report.txt is never made.
                    std::filesystem::create_symlink("folder/report.txt", d.Path("a_new.txt"));
                },
            .Arguments = {"-y", "-a", "a.txt"},
            .Status = 1,
            .ErrPart = "kalvento-cli: a.txt: not writing through dangling symbolic link "
                       "a_new.txt\n",
            .Entries = {"a.txt", "a_new.txt", "b.txt", "folder"}},
        TFilesCase{.Name = "InPlaceRefusesAWriteProtectedFile",
                   .Prepare = [](const TTempDir& d) { ::chmod(d.Path("a.txt").c_str(), 0444); },
                   .Arguments = {"-i", "a.txt"},
                   .Status = 1,
                   .ErrPart = "kalvento-cli: a.txt: write-protected; --force converts it all the "
                              "same\n",
                   .Files = {{"a.txt", Text}},
                   .Entries = Untouched},
        TFilesCase{.Name = "InPlaceOfStandardInputIsRefused",
                   .Arguments = {"-i", "-"},
                   .Input = Text,
                   .Status = 1,
                   .ErrPart = "kalvento-cli: -: standard input cannot be converted in place\n",
                   .Entries = Untouched}),
    testing::TCaseName());

// Appending the conversion to its own input would never end; as cat does, it is refused.
TEST(CliStreams, StandardOutputThatIsTheInputIsRefused) {
    // The run's standard output is a.txt opened for appending, while a.txt is also its input.
    const TTempDir dir;
    const std::string input = dir.Write("a.txt", Text);
    const TFileDescriptor appending(::open(input.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    const TProgramResult result =
        RunCli(dir, {"a.txt", "-"}, TLanguage::English, -1, appending.Get());
    // The refusal shows as an I/O error on standard output with status 2, and a.txt keeps its
    // bytes.
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Err, "kalvento-cli: standard output: I/O error (32)\n");
    EXPECT_EQ(ReadBytes(input), Text);
}

// Masking with 07777 keeps the permission bits and the set-id and sticky bits, dropping the file
// type.
mode_t ModeOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat(name.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Whole seconds only; the nanoseconds are not compared.
std::int64_t ModifiedAt(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat(name.c_str(), &info), 0);
    return info.st_mtim.tv_sec;
}

// As cp -p: the output gets the input's permission bits and modification time; in place, the
// file keeps both.
TEST(CliPreserve, GivesTheOutputTheInputsPermissionsAndTime) {
    const TTempDir dir;
    const std::string script = dir.Write("run.sh", "#!/bin/sh\necho hello\n");
    ASSERT_EQ(::chmod(script.c_str(), 0750), 0);
    // Access and modification both set to one fixed second far from now, so a time the run sets
    // anew cannot match it.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};  // September 2001
    ASSERT_EQ(::utimensat(AT_FDCWD, script.c_str(), past, 0), 0);

    // With -p the output takes the input's mode and time, as cp -p does.
    EXPECT_EQ(RunCli(dir, {"-p", "--to", "unix", "run.sh", "plain.sh"}).Status, 0);
    EXPECT_EQ(ModeOf(dir.Path("plain.sh")), 0750u);
    EXPECT_EQ(ModifiedAt(dir.Path("plain.sh")), 1000000000);

    EXPECT_EQ(RunCli(dir, {"--to", "unix", "run.sh", "new.sh"}).Status, 0);
    // Without -p, as cp gives them: the input's bits less the umask, never wider than the input.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The expected mode is the input's 0750 with the mask's bits cleared, e.g. 0750 with mask 022
    // gives 0750, with mask 077 gives 0700.
    EXPECT_EQ(ModeOf(dir.Path("new.sh")), 0750u & ~mask);
    EXPECT_NE(ModifiedAt(dir.Path("new.sh")), 1000000000);

    // In place with -p: the text changes to CR LF breaks, while the mode and time stay the file's.
    EXPECT_EQ(RunCli(dir, {"-ip", "run.sh"}).Status, 0);
    EXPECT_EQ(ReadBytes(script), "#!/bin/sh\r\necho hello\r\n");
    EXPECT_EQ(ModeOf(script), 0750u);
    EXPECT_EQ(ModifiedAt(script), 1000000000);
}

// Where it is stopped, an in-place conversion leaves the file as it was, byte for byte, and no
// new file beside it.
TEST(CliInPlace, StoppedHalfWayLeavesTheFileByteIdentical) {
    const TTempDir dir;
    std::string content;
    // At least 48 MiB, so the run is still reading when the signals come.
    for (int line = 0; content.size() < (48u << 20); ++line) {
        content += "line " + std::to_string(line) + " of a file converted in place\n";
    }
    const std::string file = dir.Write("big.txt", content);
    testing::TChildProgram cli(KALVENTO_CLI_PATH,
                               {.Arguments = {"-i", "big.txt"},
                                .Folder = dir.Path(),
                                .Environment = testing::LanguageEnvironment(TLanguage::English)});
    // Once the program has read a part of the file, hold it, press Ctrl-C, and let it go on.
    const auto readSoFar = [&]() -> long long {
        for (const auto& entry :
             std::filesystem::directory_iterator("/proc/" + std::to_string(cli.Pid()) + "/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error) == file) {
                const std::string info = ReadBytes("/proc/" + std::to_string(cli.Pid()) +
                                                   "/fdinfo/" + entry.path().filename().string());
                // stoll skips the blanks after the pos: field's name and stops at its line's end.
                return std::stoll(info.substr(info.find("pos:") + 4));
            }
        }
        return 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    try {
        // Spins until 1 MiB has been read; if the program ends first, reading its /proc entries
        // throws, and the checks below then fail.
        while (readSoFar() < (1 << 20) && std::chrono::steady_clock::now() < deadline) {
        }
    } catch (const std::exception&) {
        // the program ended before it was caught half-way: the checks below say so
    }
    // Stopped first, so the run cannot get further while the next signal is sent; SIGINT waits
    // until SIGCONT lets it act.
    cli.Signal(SIGSTOP);
    cli.Signal(SIGINT);
    cli.Signal(SIGCONT);
    const TProgramResult result = cli.Finish();
    // 130 is 128 plus SIGINT's number, 2, the status a shell gives for an interrupt.
    EXPECT_EQ(result.Status, 130) << result.Err;
    EXPECT_NE(result.Err.find("kalvento-cli: big.txt: conversion stopped\n"), std::string::npos)
        << result.Err;
    // The file keeps every byte, and no temporary file is left in the folder.
    EXPECT_EQ(ReadBytes(file), content);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"big.txt"});
}

// A socket as standard input: read as it comes, and a stop while it waits keeps what came.
TEST(CliStreams, SocketAsStandardInput) {
    const TTempDir dir;
    int ends[2];
    // The test keeps one end open throughout, so the run never sees end of file and can only end
    // by a signal.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const TFileDescriptor ours(ends[0]);
    const TFileDescriptor theirs(ends[1]);
    ASSERT_EQ(::write(ours.Get(), "over\na socket\n", 14), 14);
    testing::TChildProgram cli(KALVENTO_CLI_PATH,
                               {.Arguments = {"-", "out.txt"},
                                .Folder = dir.Path(),
                                .Input = theirs.Get(),
                                .Environment = testing::LanguageEnvironment(TLanguage::English)});
    // The socket stays open: the run waits for more until it is stopped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Starts at 1 so the loop runs; FIONREAD on the run's end counts what it has not read yet, so
    // 0 means the 14 bytes were taken.
    int waiting = 1;
    while (waiting > 0 && std::chrono::steady_clock::now() < deadline) {
        ::ioctl(theirs.Get(), FIONREAD, &waiting);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Sent while the run waits for more; it must end within 5 seconds.
    cli.Signal(SIGTERM);
    ASSERT_TRUE(cli.WaitForEnd(std::chrono::seconds(5))) << "the stop did not end the wait";
    const TProgramResult result = cli.Finish();
    // 143 is 128 plus SIGTERM's number, 15; out.txt still holds the two lines that came, converted
    // to CR LF.
    EXPECT_EQ(result.Status, 143) << result.Err;
    EXPECT_EQ(ReadBytes(dir.Path("out.txt")), "over\r\na socket\r\n");
}

// Another user's file in a folder everyone may write: replacing it would hand it to the caller.
// It is refused, and so it stays with --force, since a new file could not keep its owner.
TEST(CliInPlace, AnotherUsersFileIsLeftAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the file to one user and run as another";
    }
    const TTempDir dir;
    // Without the sticky bit anyone may rename files here, so the other user could replace root's
    // file with a new one of its own.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);  // anyone may write here
    const std::string file = dir.Write("theirs.txt", Text);
    // 0644 keeps others from writing the file, so the plain run calls it write-protected.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const TProgramResult plain = RunCliAsAnotherUser(dir, {"-i", "theirs.txt"});
    EXPECT_EQ(plain.Status, 1) << plain.Err;
    EXPECT_NE(plain.Err.find("kalvento-cli: theirs.txt: write-protected; --force converts it all "
                             "the same\n"),
              std::string::npos)
        << plain.Err;
    // --force passes the write protection, but a new file made by this user would be that user's,
    // so it is still refused.
    const TProgramResult forced = RunCliAsAnotherUser(dir, {"-i", "--force", "theirs.txt"});
    EXPECT_EQ(forced.Status, 1) << forced.Err;
    EXPECT_NE(forced.Err.find("kalvento-cli: theirs.txt: belongs to another user, and a new file "
                              "could not keep its owner; left as it was\n"),
              std::string::npos)
        << forced.Err;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The file is still root's, with its old text and no other file beside it.
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(ReadBytes(file), Text);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"theirs.txt"});
}

// Killed at any moment, an in-place conversion leaves the old file or the new one, never a mix
// and never a cut. Only a kill between naming the new file and its rename can leave that name.
TEST(CliInPlace, KilledAnywhereLeavesTheOldFileOrTheNew) {
    const TTempDir dir;
    std::string content;
    // At least 8 MiB, so the copy takes long enough for kills to land during it.
    for (int line = 0; content.size() < (8u << 20); ++line) {
        content += "line " + std::to_string(line) + " of a file killed in place\n";
    }
    // The one valid new content: the whole text converted with the run's default choices.
    const std::string converted = ConvertWhole(content);
    const std::string file = dir.Path("big.txt");
    for (int round = 0; round < 12; ++round) {
        // Rewritten each round, since a round that finished has left the converted text.
        WriteBytes(file, content);
        testing::TChildProgram cli(
            KALVENTO_CLI_PATH, {.Arguments = {"-qi", "big.txt"},
                                .Folder = dir.Path(),
                                .Environment = testing::LanguageEnvironment(TLanguage::English)});
        // Each round later than the one before: from the start of the copy to after its end.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(round * 4);
        // Polls without waiting; the loop ends at the deadline or as soon as the run has ended.
        while (std::chrono::steady_clock::now() < deadline &&
               !cli.WaitForEnd(std::chrono::milliseconds(0))) {
        }
        // SIGKILL cannot be caught, so the run gets no chance to clean up.
        cli.Signal(SIGKILL);
        cli.Finish();
        const std::string now = ReadBytes(file);
        // Only the old bytes or the fully converted ones are allowed; a part written or a mix
        // fails.
        EXPECT_TRUE(now == content || now == converted)
            << "round " << round << ": " << now.size() << " bytes, neither old nor new";
        // A kill between naming the new file and its rename may leave it, under the .kalvento-
        // prefix only; it is removed so the next round starts clean.
        for (const std::string& entry : FolderEntries(dir.Path())) {
            if (entry != "big.txt") {
                EXPECT_TRUE(entry.starts_with(".kalvento-")) << entry;
                std::filesystem::remove(dir.Path(entry));
            }
        }
    }
}

// In Japanese, every text that the window has too is the window's own, byte for byte.
TEST(CliJapanese, TheTextsAreTheWindowsOwn) {
    const TTempDir dir;
    dir.Write("in.txt", "a\r\nb");
    dir.Write("mac.txt", "a\rb");
    dir.Write("unix.txt", "a\nb");
    dir.Write("none.txt", "ab");
    // Every run here is in Japanese; only standard error is compared.
    const auto errorOf = [&](std::vector<std::string> arguments) {
        return RunCli(dir, std::move(arguments), TLanguage::Japanese).Err;
    };
    // What the terminal shows for a core text, with the program's prefix and a newline.
    const auto told = [](std::string_view coreText) {
        return "kalvento-cli: " + testing::TerminalTextOf(coreText) + "\n";
    };
    const auto toldOf = [](std::string_view file, std::string_view coreText) {
        return "kalvento-cli: " + std::string(file) + ": " + testing::TerminalTextOf(coreText) +
               "\n";
    };
    // An empty input name and an empty output name are each told with the window's text; the
    // second names the input file.
    EXPECT_EQ(errorOf({"", "out.txt"}), told(texts::InputNameMissing));
    EXPECT_EQ(errorOf({"in.txt", ""}), toldOf("in.txt", texts::OutputNameMissing));
    // A refusal about the input names it; one about a missing file gives the system's cause.
    EXPECT_EQ(errorOf({"in.txt", "in.txt"}),
              "kalvento-cli: in.txt: " + testing::TerminalTextOf(texts::SameNames) + "\n");
    // The system's cause follows the full-width parenthesis and depends on the system, so only the
    // start is compared, as a prefix test by rfind at 0.
    EXPECT_EQ(errorOf({"missing.txt", "out.txt"})
                  .rfind("kalvento-cli: missing.txt: " +
                             testing::TerminalTextOf(texts::InputFileMissing) + "（",
                         0),
              0u);
    // A finished run also tells on standard error, with the window's completion text.
    EXPECT_EQ(errorOf({"in.txt", "out.txt"}), toldOf("in.txt", texts::RunComplete));
    // One verdict per file; none.txt has no line break, which is the verdict with no style.
    EXPECT_EQ(RunCli(dir, {"-A", "in.txt", "mac.txt", "unix.txt", "none.txt"}).Out,
              "in.txt: " + testing::TerminalTextOf(texts::AnalysisVerdict(TLineBreakStyle::MsDos)) +
                  "\nmac.txt: " +
                  testing::TerminalTextOf(texts::AnalysisVerdict(TLineBreakStyle::Macintosh)) +
                  "\nunix.txt: " +
                  testing::TerminalTextOf(texts::AnalysisVerdict(TLineBreakStyle::Unix)) +
                  "\nnone.txt: " + testing::TerminalTextOf(texts::AnalysisVerdict(std::nullopt)) +
                  "\n");
}

// The Japanese catalogue's texts, read from cli/po/ja.po: each msgid with its msgstr.
std::map<std::string, std::string> JapaneseCatalogue() {
    // Read from the source tree, so the test checks the catalogue as it is shipped, not a built
    // copy.
    std::ifstream file(std::string(KALVENTO_SOURCE_DIR) + "/cli/po/ja.po");
    std::map<std::string, std::string> texts;
    std::string id;
    // Points at the string that continuation lines extend: the msgid just begun, the pending
    // msgstr, or nothing between entries.
    std::string* filling = nullptr;
    std::string pending;
    // Drops the first and last character, the quotes; a backslash takes the next character as it
    // is, except that \n becomes a newline, e.g. \"a\" gives "a". A backslash just before the
    // closing quote is kept.
    const auto unquote = [](const std::string& quoted) {
        std::string text;
        for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
            if (quoted[i] == '\\' && i + 2 < quoted.size()) {
                ++i;
                text += quoted[i] == 'n' ? '\n' : quoted[i];
            } else {
                text += quoted[i];
            }
        }
        return text;
    };
    // Only singular entries count: a plural msgstr[0] line does not start with "msgstr " and is
    // skipped, as are comment lines.
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("msgid ", 0) == 0) {
            id = unquote(line.substr(6));
            filling = &id;
        } else if (line.rfind("msgstr ", 0) == 0) {
            pending = unquote(line.substr(7));
            filling = &pending;
        } else if (!line.empty() && line[0] == '"' && filling != nullptr) {
            *filling += unquote(line);
        } else if (line.empty() && filling == &pending) {
            texts[id] = pending;
            filling = nullptr;
        }
    }
    // The last entry may end the file without a blank line after it.
    if (filling == &pending) {
        texts[id] = pending;
    }
    return texts;
}

// Where the window has the same message, the Japanese catalogue holds the window's own text:
// the two are written in two places, and this keeps them equal.
TEST(CliJapanese, TheCatalogueHoldsTheWindowsTexts) {
    const std::map<std::string, std::string> catalogue = JapaneseCatalogue();
    const auto japanese = [&](const std::string& english) {
        const auto found = catalogue.find(english);
        // A missing msgid gives a text that cannot match, and the failure shows which English text
        // was not found.
        return found != catalogue.end() ? found->second : "(missing: " + english + ")";
    };
    using testing::TerminalTextOf;
    EXPECT_EQ(japanese("no input file is given"), TerminalTextOf(texts::InputNameMissing));
    EXPECT_EQ(japanese("no output file is given"), TerminalTextOf(texts::OutputNameMissing));
    EXPECT_EQ(japanese("the output file cannot have the input file's name"),
              TerminalTextOf(texts::SameNames));
    EXPECT_EQ(japanese("the input file was not found"), TerminalTextOf(texts::InputFileMissing));
    EXPECT_EQ(japanese("conversion complete"), TerminalTextOf(texts::RunComplete));
    // This one is compared with the raw core text, not through TerminalTextOf.
    EXPECT_EQ(japanese("conversion stopped"), texts::StatusStopped);
    EXPECT_EQ(japanese("MS-DOS (Windows) line breaks"),
              TerminalTextOf(texts::AnalysisVerdict(TLineBreakStyle::MsDos)));
    EXPECT_EQ(japanese("Macintosh line breaks"),
              TerminalTextOf(texts::AnalysisVerdict(TLineBreakStyle::Macintosh)));
    EXPECT_EQ(japanese("UNIX line breaks"),
              TerminalTextOf(texts::AnalysisVerdict(TLineBreakStyle::Unix)));
    EXPECT_EQ(japanese("no line breaks in the first 83 bytes (--info counts the whole file)"),
              TerminalTextOf(texts::AnalysisVerdict(std::nullopt)));
    EXPECT_EQ(japanese("file not found"), InOutErrorMessage(FileNotFoundCode));
    EXPECT_EQ(japanese("invalid file name"), InOutErrorMessage(PathNotFoundCode));
    EXPECT_EQ(japanese("too many open files"), InOutErrorMessage(TooManyOpenFilesCode));
    EXPECT_EQ(japanese("access denied"), InOutErrorMessage(AccessDeniedCode));
    // The catalogue keeps the %d of its format; the message function fills it with the number, as
    // 99 shows.
    EXPECT_EQ(japanese("I/O error (%d)"), "I/O エラー (%d)");
    EXPECT_EQ(InOutErrorMessage(99), "I/O エラー (99)");
    // Given %s as the name, the function gives back its format, which must be the catalogue's.
    EXPECT_EQ(japanese("cannot open file %s"), FOpenErrorMessage("%s"));
}

// A Shift-JIS locale gets its texts in Shift-JIS.
TEST(CliJapanese, ShiftJisLocaleGetsShiftJisTexts) {
    // The locale may not be made on every machine, so the test is skipped without it.
    if (!testing::HasTestLocale("ja_JP.SJIS")) {
        GTEST_SKIP() << "no Shift-JIS locale could be made here (localedef)";
    }
    const TTempDir dir;
    const TProgramResult result = testing::RunProgram(
        KALVENTO_CLI_PATH, {.Arguments = {"missing.txt", "out.txt"},
                            .Folder = dir.Path(),
                            .Environment = testing::LocaleEnvironment("ja_JP.SJIS")});
    // A missing input file is a file error, status 2, in this locale too.
    EXPECT_EQ(result.Status, 2);
    // 指定された変換元ファイルがみつかりません。（...） in Shift-JIS, the cause too.
    const std::string start =
        "kalvento-cli: missing.txt: \x8E\x77\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x95\xCF\x8A\xB7"
        "\x8C\xB3\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x82\xDD\x82\xC2\x82\xA9"
        "\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42\x81\x69";
    // Only the start is compared, since the system's cause that follows depends on the system.
    EXPECT_EQ(result.Err.substr(0, start.size()), start);
    // The cause ends the message, so its last bytes are fixed while what comes before them is not.
    EXPECT_TRUE(result.Err.ends_with("\x81\x6A\n")) << result.Err;
    EXPECT_EQ(result.Err.find("\xE3"), std::string::npos);  // no UTF-8 left in it
}

}  // namespace
}  // namespace kalvento
