// Replacing a file in place, or giving a new output its name, where the files change under the
// run: folders and links swapped at the worst moment, a file rewritten or saved anew while it is
// read, names that something else takes, files that a conversion would damage. Each scene is a
// real folder; afterwards every file holds what it should, and nothing else lies beside them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/actions/ConversionRun.h"
#include "core/file/FileErrors.h"
#include "core/replace/ReplacementGroup.h"
#include "core/replace/StopHold.h"
#include "core/text/TextBuffer.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConvertWhole.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::ConvertWhole;
using testing::FolderEntries;
using testing::OpenDescriptorCount;
using testing::ReadBytes;
using testing::TRecordingHost;
using testing::TTempDir;
using testing::WriteBytes;
namespace fs = std::filesystem;

using Scene = std::function<void(const TTempDir&)>;
using Files = std::vector<std::pair<std::string, std::string>>;

// Lines enough for several rounds of events, each round after 64 written bytes.
std::string Lines(const std::string& word) {
    std::string text;
    for (int line = 0; line < 60; ++line) {
        text += word + " " + std::to_string(line) + "\n";
    }
    return text;
}

const std::string User = Lines("user");
const std::string Other = Lines("other");

mode_t ModeOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::lstat(name.c_str(), &info), 0) << name;
    return info.st_mode & 07777;
}

// What holds for as long as a scene's run lasts: another program holds the file open, or this
// thread lacks a right.
using Holding = std::shared_ptr<void>;
using Holder = std::function<Holding(const TTempDir&)>;

struct TSceneCase {
    const char* Name;
    friend void PrintTo(const TSceneCase& c, std::ostream* out) { *out << c.Name; }
    Scene Prepare;
    std::string File = "a.txt";  // the file converted in place, or the input of an output
    std::string Output = {};     // the output's name; none: in place
    bool Named = false;          // INPUT OUTPUT: the output written where it is named
    bool Force = false;
    bool Preserve = false;
    Holder Hold = {};              // from before the run to its end
    Scene AfterTheChecks = {};     // after the checks (and the question), before the files open
    Scene DuringTheRun = {};       // in the second round of events, after the input was opened
    Scene BeforeCommit = {};       // when the new file is complete and about to take its place
    Scene BeforeTheExchange = {};  // after the last look at the name, before the new file goes in
    std::optional<TLeftAlone> LeftAlone = {};
    std::optional<int> Failure = {};
    Files After = {};                                   // what files hold afterwards
    std::optional<mode_t> Mode = {};                    // the mode of File afterwards
    std::optional<mode_t> OutputMode = {};              // the mode of Output afterwards
    std::optional<mode_t> OutputModeDuringTheRun = {};  // as the second round of events sees it
    std::optional<uid_t> OutputOwner = {};              // who owns Output afterwards
    bool Asked = false;                      // the output exists: the question comes, answered yes
    std::vector<std::string> Entries;        // everything in the folder afterwards
    const char* NeedsRoot = nullptr;         // why the scene holds only for root, if it does
    std::size_t BlockSize = TextBufferSize;  // the most one read of the input takes
};

// The editors of the scene that are still at work: the run holds signals back while it puts
// files in place, so an editor that asks for the file then is answered only afterwards.
std::vector<pid_t> PendingEditors;

class ReplacementSceneTest : public ::testing::TestWithParam<TSceneCase> {};
// The same scenes where the text is written in another encoding, the transcoder between the
// reader and the converter: every guarantee holds as it does for bytes.
class TranscodingSceneTest : public ::testing::TestWithParam<TSceneCase> {};

void RunScene(const TSceneCase& c, std::optional<TCharacterSet> toEncoding) {
    if (c.NeedsRoot != nullptr && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root, " << c.NeedsRoot;
    }
    const TTempDir dir;
    c.Prepare(dir);
    const Holding held = c.Hold ? c.Hold(dir) : nullptr;
    const int descriptors = OpenDescriptorCount();
    TRecordingHost host;
    host.InputName = dir.Path(c.File);
    host.OutputName = c.Output.empty() ? "" : dir.Path(c.Output);
    host.Style = TLineBreakStyle::MsDos;
    host.EventsInterval = 64;
    if (c.Asked) {
        host.Answers = {TQuestionAnswer::Yes};
    }
    std::optional<mode_t> outputModeDuringTheRun;
    host.OnEventRound = [&](int round) {
        if (round == 2 && c.OutputModeDuringTheRun) {
            outputModeDuringTheRun = ModeOf(dir.Path(c.Output));
        }
        if (round == 2 && c.DuringTheRun) {
            c.DuringTheRun(dir);
        }
    };
    TReplacementGroup group;
    group.BeforeCommit = [&] {
        if (c.BeforeCommit) {
            c.BeforeCommit(dir);
        }
    };
    group.BeforeEachExchange = [&] {
        if (c.BeforeTheExchange) {
            c.BeforeTheExchange(dir);
        }
    };
    const TConversionSettings settings{
        .BlockSize = c.BlockSize,
        .Output = c.Output.empty() ? TOutputTo::ReplacedInput
                  : c.Named        ? TOutputTo::NamedFile
                                   : TOutputTo::NewNamedFile,
        .ToEncoding = toEncoding,
        .TextOnly = !c.Force && !c.Named,
        .Preserve = c.Preserve,
        // A new output takes a name derived from the input's, as --auto gives it.
        .Rules = {.WriteProtected = c.Force, .DerivedName = !c.Output.empty() && !c.Named},
        .Links = TLinkTrust::OwnAndSystem,
        .Group = &group,
        .AfterTheChecks =
            [&] {
                if (c.AfterTheChecks) {
                    c.AfterTheChecks(dir);
                }
            },
    };
    std::optional<TLeftAlone> leftAlone;
    std::optional<int> failure;
    try {
        const TRunOutcome outcome = RunConversion(host, settings);
        leftAlone = outcome.LeftAlone;
        if (outcome.End == TRunEnd::Converted) {
            const TReplacementGroup::TResult result = group.Commit([] { return false; }).front();
            if (result.End == TReplacementGroup::TEnd::Changed) {
                leftAlone = result.Changed;
            }
            if (result.Failure) {
                failure = result.Failure->ErrorCode();
            }
        } else {
            EXPECT_EQ(outcome.End,
                      c.Named && !c.LeftAlone ? TRunEnd::Completed : TRunEnd::LeftAlone);
        }
    } catch (const EInOutError& error) {
        failure = error.ErrorCode();
    }
    for (const pid_t editor : std::exchange(PendingEditors, {})) {
        int status = -1;
        EXPECT_EQ(::waitpid(editor, &status, 0), editor);
        EXPECT_EQ(status, 0) << "the editor could not write";
    }
    EXPECT_EQ(leftAlone, c.LeftAlone);
    EXPECT_EQ(failure, c.Failure);
    for (const auto& [name, bytes] : c.After) {
        EXPECT_EQ(ReadBytes(dir.Path(name)), bytes) << name;
    }
    if (c.Mode) {
        EXPECT_EQ(ModeOf(dir.Path(c.File)), *c.Mode);
    }
    if (c.OutputMode) {
        EXPECT_EQ(ModeOf(dir.Path(c.Output)), *c.OutputMode);
    }
    if (c.OutputOwner) {
        struct stat info {};
        EXPECT_EQ(::lstat(dir.Path(c.Output).c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, *c.OutputOwner);
    }
    EXPECT_EQ(outputModeDuringTheRun, c.OutputModeDuringTheRun);
    EXPECT_EQ(FolderEntries(dir.Path()), c.Entries);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(!name.starts_with(".kalvento-") ||
                    std::find(c.Entries.begin(), c.Entries.end(), name) != c.Entries.end())
            << entry.path();
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_FALSE(host.Running);
    EXPECT_TRUE(host.Answers.empty());
}

TEST_P(ReplacementSceneTest, LeavesEveryFileAsItShould) {
    RunScene(GetParam(), std::nullopt);
}

TEST_P(TranscodingSceneTest, LeavesEveryFileAsItShould) {
    RunScene(GetParam(), TCharacterSet::Utf8);
}

// a.txt, and a link.txt to it.
void FileAndLink(const TTempDir& d) {
    d.Write("a.txt", User);
    d.Write("b.txt", Other);
    fs::create_symlink("a.txt", d.Path("link.txt"));
}

void Retarget(const TTempDir& d) {
    fs::remove(d.Path("link.txt"));
    fs::create_symlink("b.txt", d.Path("link.txt"));
}

Scene WithFile(std::string bytes, mode_t mode = 0644) {
    return [bytes, mode](const TTempDir& d) {
        ASSERT_EQ(::chmod(d.Write("a.txt", bytes).c_str(), mode), 0);
    };
}

// A symbolic link that another user made: nobody's.
void LinkOfAnotherUser(const std::string& target, const std::string& link) {
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0) << link;
}

// How another program holds a file: open for writing, mapped writable with its descriptor
// closed, or locked as a running conversion holds its new file.
enum class THow { Writing, Mapped, Locked };

// A child that holds the file so from before the run until the holding goes.
Holder HeldBy(std::string file, THow how) {
    return [file, how](const TTempDir& d) -> Holding {
        const bool mapped = how == THow::Mapped;
        int ready[2];
        int stop[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return nullptr;
        }
        const std::string name = d.Path(file);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(stop[1]);  // so that the end of the holding reaches the child
            const int opened = ::open(name.c_str(), mapped ? O_RDWR : O_WRONLY);
            if (mapped && opened >= 0) {
                ::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, opened, 0);
                ::close(opened);
            }
            if (how == THow::Locked && opened >= 0) {
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                ::fcntl(opened, F_OFD_SETLK, &lock);
            }
            char byte = opened >= 0 ? 1 : 0;
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(stop[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        char held = 0;
        EXPECT_EQ(::read(ready[0], &held, 1), 1);
        EXPECT_EQ(held, 1) << "the child could not open " << name;
        ::close(ready[0]);
        return Holding(nullptr, [child, stopper = stop[1]](void*) {
            ::close(stopper);
            ::waitpid(child, nullptr, 0);
        });
    };
}

// Another program opens the file to write, in a process of its own, and changes its first byte:
// the same size, and times that a coarse clock would not tell apart.
void EditedByAnotherProgram(const TTempDir& d) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int file = ::open(d.Path("a.txt").c_str(), O_WRONLY);
        ::_exit(file >= 0 && ::pwrite(file, "U", 1, 0) == 1 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
}

// The same edit, started without waiting for it.
void EditedByAnotherProgramSoon(const TTempDir& d) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int file = ::open(d.Path("a.txt").c_str(), O_WRONLY);
        ::_exit(file >= 0 && ::pwrite(file, "U", 1, 0) == 1 ? 0 : 1);
    }
    PendingEditors.push_back(child);
    // The editor has asked for the file once it waits for the lease, or has written already.
    for (int tries = 0; tries < 2000; ++tries) {
        char state = 0;
        const std::string stat = ReadBytes("/proc/" + std::to_string(child) + "/stat");
        const std::size_t end = stat.rfind(')');
        if (end != std::string::npos && end + 2 < stat.size()) {
            state = stat[end + 2];
        }
        if (state == 'S' || state == 'D' || state == 'Z' || stat.empty()) {
            return;
        }
        ::usleep(1000);
    }
}

// This thread without CAP_LEASE, for as long as the holding lasts: root then has no lease on a
// file of another user, as nobody has on NFS.
Holding WithoutLeases(const TTempDir&) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, 2> before{};
    if (::syscall(SYS_capget, &header, before.data()) != 0) {
        ADD_FAILURE() << "no capabilities to read: " << std::strerror(errno);
        return nullptr;
    }
    std::array<__user_cap_data_struct, 2> without = before;
    without[CAP_LEASE / 32].effective &= ~(1u << (CAP_LEASE % 32));
    EXPECT_EQ(::syscall(SYS_capset, &header, without.data()), 0) << std::strerror(errno);
    return Holding(nullptr, [header, before](void*) mutable {
        EXPECT_EQ(::syscall(SYS_capset, &header, before.data()), 0) << std::strerror(errno);
    });
}

// a.txt of another user, last written long ago: an edit made during the run changes its time, as
// one does that is made a while after the file was written.
void TheirFileWrittenLongAgo(const TTempDir& d) {
    const std::string file = d.Write("a.txt", User);
    const timespec longAgo[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), longAgo, 0), 0);
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
}

mode_t Umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A file of the protected folder, which links lead to.
void WithProtectedReport(const TTempDir& d) {
    d.Write("a.txt", User);
    fs::create_directory(d.Path("prot"));
    d.Write("prot/report.txt", Other);
}

const std::string EditedUser = "U" + User.substr(1);

// A chain of count symbolic links: first -> l2 -> ... -> l<count> -> target.
void LinkChain(const TTempDir& d, const std::string& first, int count, const std::string& target) {
    for (int link = 1; link <= count; ++link) {
        fs::create_symlink(link == count ? target : "l" + std::to_string(link + 1),
                           d.Path(link == 1 ? first : "l" + std::to_string(link)));
    }
}

// The folder's names after LinkChain with that count, beside the others.
std::vector<std::string> ChainEntries(const std::string& first, int count,
                                      std::vector<std::string> others) {
    others.push_back(first);
    for (int link = 2; link <= count; ++link) {
        others.push_back("l" + std::to_string(link));
    }
    std::sort(others.begin(), others.end());
    return others;
}

// The system follows at most this many links in a row; one more is a loop.
constexpr int MostLinks = 40;

Scene OutputBehindLinks(int count) {
    return [count](const TTempDir& d) {
        d.Write("a.txt", User);
        d.Write("t.txt", Other);
        LinkChain(d, "out.txt", count, "t.txt");
    };
}

Scene OutputFolderBehindLinks(int count) {
    return [count](const TTempDir& d) {
        d.Write("a.txt", User);
        fs::create_directory(d.Path("real"));
        LinkChain(d, "l1", count, "real");
    };
}

const char* const ToGiveALink = "to give a link to another user";
const char* const ForWhomAnyWriteBitIsEnough = "for whom any write bit is enough";
const char* const ToReplaceAnotherUsersFile = "to replace a file of another user";

const std::vector<std::string> JustA = {"a.txt"};
const std::string LongName = std::string(246, 'n') + ".txt";

using enum TLeftAlone;

// Every scene, once.
const std::vector<TSceneCase>& Scenes() {
    static const std::vector<TSceneCase> scenes = {
        // A folder of the path replaced by a link to another folder: the write stays in the
        // folder the file was read from, wherever that now is.
        TSceneCase{
            .Name = "FolderSwappedForALinkBeforeTheCommit",
            .Prepare =
                [](const TTempDir& d) {
                    fs::create_directories(d.Path("user/d"));
                    fs::create_directory(d.Path("prot"));
                    d.Write("user/d/notes.txt", User);
                    d.Write("prot/notes.txt", Other);
                },
            .File = "user/d/notes.txt",
            .BeforeCommit =
                [](const TTempDir& d) {
                    fs::rename(d.Path("user/d"), d.Path("user/moved"));
                    fs::create_symlink(d.Path("prot"), d.Path("user/d"));
                },
            .After = {{"user/moved/notes.txt", ConvertWhole(User)}, {"prot/notes.txt", Other}},
            .Entries = {"prot", "user"}},
        // Another user's link, however it came there, never leads the write: in a folder of
        // the path, as the name itself, as a new output's name.
        TSceneCase{.Name = "FolderIsAnotherUsersLink",
                   .Prepare =
                       [](const TTempDir& d) {
                           fs::create_directories(d.Path("user"));
                           fs::create_directory(d.Path("prot"));
                           d.Write("prot/notes.txt", Other);
                           LinkOfAnotherUser(d.Path("prot"), d.Path("user/d"));
                       },
                   .File = "user/d/notes.txt",
                   .LeftAlone = AnotherUsersLink,
                   .After = {{"prot/notes.txt", Other}},
                   .Entries = {"prot", "user"},
                   .NeedsRoot = ToGiveALink},
        TSceneCase{.Name = "FileIsAnotherUsersLink",
                   .Prepare =
                       [](const TTempDir& d) {
                           d.Write("a.txt", User);
                           LinkOfAnotherUser("a.txt", d.Path("link.txt"));
                       },
                   .File = "link.txt",
                   .LeftAlone = AnotherUsersLink,
                   .After = {{"a.txt", User}},
                   .Entries = {"a.txt", "link.txt"},
                   .NeedsRoot = ToGiveALink},
        TSceneCase{.Name = "OutputIsAnotherUsersLink",
                   .Prepare =
                       [](const TTempDir& d) {
                           d.Write("a.txt", User);
                           fs::create_directory(d.Path("prot"));
                           d.Write("prot/report.txt", Other);
                           LinkOfAnotherUser("prot/report.txt", d.Path("out.txt"));
                       },
                   .Output = "out.txt",
                   .LeftAlone = AnotherUsersLink,
                   .After = {{"a.txt", User}, {"prot/report.txt", Other}},
                   .Asked = true,
                   .Entries = {"a.txt", "out.txt", "prot"},
                   .NeedsRoot = ToGiveALink},
        TSceneCase{.Name = "LinkRetargetedBeforeTheCommit",
                   .Prepare = FileAndLink,
                   .File = "link.txt",
                   .BeforeCommit = Retarget,
                   .After = {{"a.txt", ConvertWhole(User)}, {"b.txt", Other}},
                   .Entries = {"a.txt", "b.txt", "link.txt"}},
        TSceneCase{.Name = "LinkRetargetedDuringTheRun",
                   .Prepare = FileAndLink,
                   .File = "link.txt",
                   .DuringTheRun = Retarget,
                   .After = {{"a.txt", ConvertWhole(User)}, {"b.txt", Other}},
                   .Entries = {"a.txt", "b.txt", "link.txt"}},
        TSceneCase{.Name = "RewrittenDuringTheRun",
                   .Prepare = WithFile(User),
                   .DuringTheRun = [](const TTempDir& d) { WriteBytes(d.Path("a.txt"), Other); },
                   .LeftAlone = ChangedDuringTheRun,
                   .After = {{"a.txt", Other}},
                   .Entries = JustA},
        TSceneCase{.Name = "SavedByAnEditorDuringTheRun",
                   .Prepare = WithFile(User),
                   .DuringTheRun =
                       [](const TTempDir& d) {
                           d.Write("a.txt~", Other);
                           fs::rename(d.Path("a.txt~"), d.Path("a.txt"));
                       },
                   .LeftAlone = ChangedDuringTheRun,
                   .After = {{"a.txt", Other}},
                   .Entries = JustA},
        TSceneCase{.Name = "SavedByAnEditorBeforeTheCommit",
                   .Prepare = WithFile(User),
                   .BeforeCommit =
                       [](const TTempDir& d) {
                           d.Write("a.txt~", Other);
                           fs::rename(d.Path("a.txt~"), d.Path("a.txt"));
                       },
                   .LeftAlone = ChangedDuringTheRun,
                   .After = {{"a.txt", Other}},
                   .Entries = JustA},
        // A save that lands after the last look at the name comes out of the exchange, and goes
        // back: the editor's text stays.
        TSceneCase{.Name = "SavedByAnEditorJustBeforeTheExchange",
                   .Prepare = WithFile(User),
                   .BeforeTheExchange =
                       [](const TTempDir& d) {
                           d.Write("a.txt~", Other);
                           fs::rename(d.Path("a.txt~"), d.Path("a.txt"));
                       },
                   .LeftAlone = ChangedDuringTheRun,
                   .After = {{"a.txt", Other}},
                   .Entries = JustA},
        TSceneCase{.Name = "Binary",
                   .Prepare = WithFile(std::string("\x7F"
                                                   "ELF\x02\x01\n\0\0\0\r\n",
                                                   13)),
                   .LeftAlone = NulBytes,
                   .After = {{"a.txt", std::string("\x7F"
                                                   "ELF\x02\x01\n\0\0\0\r\n",
                                                   13)}},
                   .Entries = JustA},
        TSceneCase{.Name = "BinaryWithForce",
                   .Prepare = WithFile(std::string("\x7F"
                                                   "ELF\n\0\0\0\r\n",
                                                   10)),
                   .Force = true,
                   .After = {{"a.txt", std::string("\x7F"
                                                   "ELF\r\n\0\0\0\r\n",
                                                   11)}},
                   .Entries = JustA},
        TSceneCase{.Name = "Utf16",
                   .Prepare = WithFile(std::string("\xFF\xFE"
                                                   "a\0\n\0",
                                                   6)),
                   .LeftAlone = Utf16,
                   .After = {{"a.txt", std::string("\xFF\xFE"
                                                   "a\0\n\0",
                                                   6)}},
                   .Entries = JustA},
        TSceneCase{.Name = "Utf16OfJapaneseWithoutNul",
                   .Prepare = WithFile("\xFE\xFF\x30\x42\x30\x44"),
                   .LeftAlone = Utf16,
                   .After = {{"a.txt", "\xFE\xFF\x30\x42\x30\x44"}},
                   .Entries = JustA},
        // The shortest files that begin with FF FE: their end decides that no UTF-32 mark
        // follows.
        TSceneCase{.Name = "Utf16MarkAlone",
                   .Prepare = WithFile("\xFF\xFE"),
                   .LeftAlone = Utf16,
                   .After = {{"a.txt", "\xFF\xFE"}},
                   .Entries = JustA},
        TSceneCase{.Name = "Utf16MarkAndALineBreak",
                   .Prepare = WithFile("\xFF\xFE\n"),
                   .LeftAlone = Utf16,
                   .After = {{"a.txt", "\xFF\xFE\n"}},
                   .Entries = JustA},
        TSceneCase{.Name = "FirstByteOfAMarkAlone",
                   .Prepare = WithFile("\xFF"),
                   .After = {{"a.txt", "\xFF"}},
                   .Entries = JustA},
        // The read that ends after FF FE 00 cannot tell UTF-16 from UTF-32; the next one does.
        TSceneCase{.Name = "Utf32LittleEndianAcrossTwoReads",
                   .Prepare = WithFile(std::string("\xFF\xFE\0\0a\0\0\0", 8)),
                   .LeftAlone = Utf32,
                   .After = {{"a.txt", std::string("\xFF\xFE\0\0a\0\0\0", 8)}},
                   .Entries = JustA,
                   .BlockSize = 3},
        TSceneCase{.Name = "Utf32BigEndian",
                   .Prepare = WithFile(std::string("\0\0\xFE\xFF\0\0\0a", 8)),
                   .LeftAlone = Utf32,
                   .After = {{"a.txt", std::string("\0\0\xFE\xFF\0\0\0a", 8)}},
                   .Entries = JustA},
        TSceneCase{.Name = "DataAfterTheEndMark",
                   .Prepare = WithFile("a\n\x1A"
                                       "b\n"),
                   .LeftAlone = DataAfterEndMark,
                   .After = {{"a.txt",
                              "a\n\x1A"
                              "b\n"}},
                   .Entries = JustA},
        TSceneCase{.Name = "EndMarkAsTheLastByte",
                   .Prepare = WithFile("a\n\x1A"),
                   .After = {{"a.txt", "a\r\n"}},
                   .Entries = JustA},
        // The Ctrl+Z ends the reader's first block: only one more read tells what follows.
        TSceneCase{.Name = "DataInTheBlockAfterTheEndMark",
                   .Prepare = WithFile(std::string(127, 'x') + "\x1A"
                                                               "b"),
                   .LeftAlone = DataAfterEndMark,
                   .After = {{"a.txt", std::string(127, 'x') + "\x1A"
                                                               "b"}},
                   .Entries = JustA},
        TSceneCase{.Name = "EndMarkEndsTheFirstBlockAndTheFile",
                   .Prepare = WithFile(std::string(127, 'x') + "\x1A"),
                   .After = {{"a.txt", std::string(80, 'x') + "\r\n" + std::string(47, 'x')}},
                   .Entries = JustA},
        TSceneCase{.Name = "DataAfterTheEndMarkWithForce",
                   .Prepare = WithFile("a\n\x1A"
                                       "b\n"),
                   .Force = true,
                   .After = {{"a.txt", "a\r\n"}},
                   .Entries = JustA},
        TSceneCase{.Name = "WriteProtected",
                   .Prepare = WithFile(User, 0444),
                   .LeftAlone = WriteProtected,
                   .After = {{"a.txt", User}},
                   .Mode = 0444,
                   .Entries = JustA},
        // Root may write any file: one is write-protected for root only where no write bit is
        // set, the group's or the others' as much as the owner's.
        TSceneCase{.Name = "WritableByTheGroupAlone",
                   .Prepare = WithFile(User, 0464),
                   .After = {{"a.txt", ConvertWhole(User)}},
                   .Mode = 0464,
                   .Entries = JustA,
                   .NeedsRoot = ForWhomAnyWriteBitIsEnough},
        TSceneCase{.Name = "WritableByOthersAlone",
                   .Prepare = WithFile(User, 0446),
                   .After = {{"a.txt", ConvertWhole(User)}},
                   .Mode = 0446,
                   .Entries = JustA,
                   .NeedsRoot = ForWhomAnyWriteBitIsEnough},
        TSceneCase{.Name = "WriteProtectedWithForce",
                   .Prepare = WithFile(User, 0444),
                   .Force = true,
                   .After = {{"a.txt", ConvertWhole(User)}},
                   .Mode = 0444,
                   .Entries = JustA},
        TSceneCase{.Name = "SetGroupIdAndStickyBitsKept",
                   .Prepare = WithFile(User, 03755),
                   .After = {{"a.txt", ConvertWhole(User)}},
                   .Mode = 03755,
                   .Entries = JustA},
        TSceneCase{
            .Name = "HardLinks",
            .Prepare =
                [](const TTempDir& d) {
                    d.Write("a.txt", User);
                    fs::create_hard_link(d.Path("a.txt"), d.Path("b.txt"));
                },
            .LeftAlone = HardLinks,
            .After = {{"a.txt", User}, {"b.txt", User}},
            .Entries = {"a.txt", "b.txt"}},
        TSceneCase{.Name = "Fifo",
                   .Prepare = [](const TTempDir& d) { ::mkfifo(d.Path("a.txt").c_str(), 0600); },
                   .LeftAlone = NotAPlainFile,
                   .Entries = JustA},
        TSceneCase{.Name = "NameOf250Bytes",
                   .Prepare = [](const TTempDir& d) { d.Write(LongName, User); },
                   .File = LongName,
                   .After = {{LongName, ConvertWhole(User)}},
                   .Entries = {LongName}},
        // New outputs: never through a link to nothing, never over what took the name meanwhile,
        // never over the input.
        TSceneCase{
            .Name = "OutputIsADanglingLink",
            .Prepare =
                [](const TTempDir& d) {
                    d.Write("a.txt", User);
                    fs::create_directory(d.Path("prot"));
                    fs::create_symlink("prot/report.txt", d.Path("out.txt"));
                },
            .Output = "out.txt",
            .LeftAlone = DanglingLink,
            .After = {{"a.txt", User}},
            .Entries = {"a.txt", "out.txt", "prot"}},
        TSceneCase{
            .Name = "OutputNameTakenBeforeTheCommit",
            .Prepare = WithFile(User),
            .Output = "out.txt",
            .BeforeCommit =
                [](const TTempDir& d) { fs::create_symlink("prot/report.txt", d.Path("out.txt")); },
            .LeftAlone = ChangedDuringTheRun,
            .After = {{"a.txt", User}},
            .Entries = {"a.txt", "out.txt"}},
        TSceneCase{.Name = "OutputIsTheInputThroughALink",
                   .Prepare = FileAndLink,
                   .Output = "link.txt",
                   .Failure = 32,
                   .After = {{"a.txt", User}},
                   .Asked = true,
                   .Entries = {"a.txt", "b.txt", "link.txt"}},
        // As many links in a row as the system follows lead the output, in its name or its
        // folder; one more is a loop, and nothing is written.
        TSceneCase{.Name = "OutputBehindFortyLinks",
                   .Prepare = OutputBehindLinks(MostLinks),
                   .Output = "out.txt",
                   .After = {{"a.txt", User}, {"t.txt", ConvertWhole(User)}},
                   .Asked = true,
                   .Entries = ChainEntries("out.txt", MostLinks, {"a.txt", "t.txt"})},
        TSceneCase{.Name = "OutputBehindFortyOneLinks",
                   .Prepare = OutputBehindLinks(MostLinks + 1),
                   .Output = "out.txt",
                   .Failure = ELOOP,
                   .After = {{"a.txt", User}, {"t.txt", Other}},
                   .Entries = ChainEntries("out.txt", MostLinks + 1, {"a.txt", "t.txt"})},
        TSceneCase{.Name = "OutputFolderBehindFortyLinks",
                   .Prepare = OutputFolderBehindLinks(MostLinks),
                   .Output = "l1/out.txt",
                   .After = {{"a.txt", User}, {"real/out.txt", ConvertWhole(User)}},
                   .Entries = ChainEntries("l1", MostLinks, {"a.txt", "real"})},
        TSceneCase{.Name = "OutputFolderBehindFortyOneLinks",
                   .Prepare = OutputFolderBehindLinks(MostLinks + 1),
                   .Output = "l1/out.txt",
                   .Failure = ELOOP,
                   .After = {{"a.txt", User}},
                   .Entries = ChainEntries("l1", MostLinks + 1, {"a.txt", "real"})},
        TSceneCase{.Name = "OutputCreated",
                   .Prepare = WithFile(User),
                   .Output = "out.txt",
                   .After = {{"a.txt", User}, {"out.txt", ConvertWhole(User)}},
                   .Entries = {"a.txt", "out.txt"}},
        TSceneCase{.Name = "OutputOfABinaryNotCreated",
                   .Prepare = WithFile(std::string("a\0b", 3)),
                   .Output = "out.txt",
                   .LeftAlone = NulBytes,
                   .Entries = JustA},
        // A new output is never readable by anyone who could not read the input, not even for
        // a moment of the run.
        TSceneCase{.Name = "AutoOutputOfA0600InputIs0600",
                   .Prepare = WithFile(User, 0600),
                   .Output = "out.txt",
                   .After = {{"out.txt", ConvertWhole(User)}},
                   .OutputMode = 0600,
                   .Entries = {"a.txt", "out.txt"}},
        // -a reads its input as -i does: never through another user's link, never a device.
        TSceneCase{
            .Name = "AutoInputIsAnotherUsersLink",
            .Prepare =
                [](const TTempDir& d) {
                    WithProtectedReport(d);
                    LinkOfAnotherUser("prot/report.txt", d.Path("link.txt"));
                },
            .File = "link.txt",
            .Output = "link_new.txt",
            .LeftAlone = AnotherUsersLink,
            .After = {{"prot/report.txt", Other}},
            .Entries = {"a.txt", "link.txt", "prot"},
            .NeedsRoot = ToGiveALink},
        TSceneCase{
            .Name = "AutoInputIsADevice",
            .Prepare =
                [](const TTempDir& d) { fs::create_symlink("/dev/null", d.Path("tty.txt")); },
            .File = "tty.txt",
            .Output = "tty_new.txt",
            .LeftAlone = NotAPlainFile,
            .Entries = {"tty.txt"}},
        // INPUT OUTPUT: the output is the file that was checked and asked about, or a new one.
        TSceneCase{.Name = "NamedOutputOfA0600InputIs0600",
                   .Prepare = WithFile(User, 0600),
                   .Output = "out.txt",
                   .Named = true,
                   .After = {{"out.txt", ConvertWhole(User)}},
                   .OutputMode = 0600,
                   .Entries = {"a.txt", "out.txt"}},
        TSceneCase{.Name = "NamedOutputTakesTheInputsBitsLessTheUmask",
                   .Prepare = WithFile(User, 0664),
                   .Output = "out.txt",
                   .Named = true,
                   .After = {{"out.txt", ConvertWhole(User)}},
                   .OutputMode = 0664 & ~Umask(),
                   .Entries = {"a.txt", "out.txt"}},
        TSceneCase{.Name = "NamedOutputWithPreserveIsNarrowFromItsFirstByte",
                   .Prepare = WithFile(User, 0600),
                   .Output = "out.txt",
                   .Named = true,
                   .Preserve = true,
                   .After = {{"out.txt", ConvertWhole(User)}},
                   .OutputMode = 0600,
                   .OutputModeDuringTheRun = 0600,
                   .Entries = {"a.txt", "out.txt"}},
        TSceneCase{
            .Name = "NamedOutputReplacedKeepsItsOwnBits",
            .Prepare =
                [](const TTempDir& d) {
                    WithFile(User, 0600)(d);
                    ASSERT_EQ(::chmod(d.Write("out.txt", Other).c_str(), 0640), 0);
                },
            .Output = "out.txt",
            .Named = true,
            .After = {{"out.txt", ConvertWhole(User)}},
            .OutputMode = 0640,
            .Asked = true,
            .Entries = {"a.txt", "out.txt"}},
        TSceneCase{
            .Name = "NamedOutputIsADanglingLink",
            .Prepare =
                [](const TTempDir& d) {
                    d.Write("a.txt", User);
                    fs::create_directory(d.Path("prot"));
                    fs::create_symlink("prot/evil", d.Path("out.txt"));
                },
            .Output = "out.txt",
            .Named = true,
            .LeftAlone = DanglingLink,
            .After = {{"a.txt", User}},
            .Entries = {"a.txt", "out.txt", "prot"}},
        TSceneCase{
            .Name = "NamedOutputIsAnotherUsersLink",
            .Prepare =
                [](const TTempDir& d) {
                    WithProtectedReport(d);
                    LinkOfAnotherUser("prot/report.txt", d.Path("out.txt"));
                },
            .Output = "out.txt",
            .Named = true,
            .LeftAlone = AnotherUsersLink,
            .After = {{"prot/report.txt", Other}},
            .Entries = {"a.txt", "out.txt", "prot"},
            .NeedsRoot = ToGiveALink},
        TSceneCase{
            .Name = "NamedInputIsAnotherUsersLink",
            .Prepare =
                [](const TTempDir& d) {
                    WithProtectedReport(d);
                    LinkOfAnotherUser("prot/report.txt", d.Path("link.txt"));
                },
            .File = "link.txt",
            .Output = "out.txt",
            .Named = true,
            .LeftAlone = AnotherUsersLink,
            .After = {{"prot/report.txt", Other}},
            .Entries = {"a.txt", "link.txt", "prot"},
            .NeedsRoot = ToGiveALink},
        // What takes the name between the check and the open is never written to or through.
        TSceneCase{.Name = "NamedOutputMadeBetweenTheCheckAndTheOpen",
                   .Prepare = WithFile(User),
                   .Output = "out.txt",
                   .Named = true,
                   .AfterTheChecks = [](const TTempDir& d) { d.Write("out.txt", Other); },
                   .LeftAlone = ChangedDuringTheRun,
                   .After = {{"a.txt", User}, {"out.txt", Other}},
                   .Entries = {"a.txt", "out.txt"}},
        TSceneCase{
            .Name = "NamedOutputLinkPlantedBetweenTheCheckAndTheOpen",
            .Prepare = WithProtectedReport,
            .Output = "out.txt",
            .Named = true,
            .AfterTheChecks =
                [](const TTempDir& d) { fs::create_symlink("prot/report.txt", d.Path("out.txt")); },
            .LeftAlone = ChangedDuringTheRun,
            .After = {{"prot/report.txt", Other}},
            .Entries = {"a.txt", "out.txt", "prot"}},
        TSceneCase{
            .Name = "NamedOutputSwappedAfterTheQuestion",
            .Prepare =
                [](const TTempDir& d) {
                    d.Write("a.txt", User);
                    d.Write("out.txt", "asked about");
                },
            .Output = "out.txt",
            .Named = true,
            .AfterTheChecks =
                [](const TTempDir& d) {
                    d.Write("new.txt", Other);
                    fs::rename(d.Path("new.txt"), d.Path("out.txt"));
                },
            .LeftAlone = ChangedDuringTheRun,
            .After = {{"out.txt", Other}},
            .Asked = true,
            .Entries = {"a.txt", "out.txt"}},
        TSceneCase{
            .Name = "NamedOutputBecameALinkAfterTheQuestion",
            .Prepare =
                [](const TTempDir& d) {
                    WithProtectedReport(d);
                    d.Write("out.txt", "asked about");
                },
            .Output = "out.txt",
            .Named = true,
            .AfterTheChecks =
                [](const TTempDir& d) {
                    fs::remove(d.Path("out.txt"));
                    fs::create_symlink("prot/report.txt", d.Path("out.txt"));
                },
            .LeftAlone = ChangedDuringTheRun,
            .After = {{"prot/report.txt", Other}},
            .Asked = true,
            .Entries = {"a.txt", "out.txt", "prot"}},
        // Writers are seen, not guessed from times: a file open for writing elsewhere, or
        // mapped writable, is left alone; one opened to write during the run keeps the edit.
        TSceneCase{.Name = "OpenForWritingByAnotherProgram",
                   .Prepare = WithFile(User),
                   .Hold = HeldBy("a.txt", THow::Writing),
                   .LeftAlone = OpenForWriting,
                   .After = {{"a.txt", User}},
                   .Entries = JustA},
        TSceneCase{.Name = "MappedWritableByAnotherProgram",
                   .Prepare = WithFile(User),
                   .Hold = HeldBy("a.txt", THow::Mapped),
                   .LeftAlone = OpenForWriting,
                   .After = {{"a.txt", User}},
                   .Entries = JustA},
        TSceneCase{.Name = "EditedByAnotherProgramDuringTheRun",
                   .Prepare = WithFile(User),
                   .DuringTheRun = EditedByAnotherProgram,
                   .LeftAlone = ChangedDuringTheRun,
                   .After = {{"a.txt", EditedUser}},
                   .Entries = JustA},
        TSceneCase{.Name = "EditedByAnotherProgramBeforeTheCommit",
                   .Prepare = WithFile(User),
                   .BeforeCommit = EditedByAnotherProgramSoon,
                   .LeftAlone = ChangedDuringTheRun,
                   .After = {{"a.txt", EditedUser}},
                   .Entries = JustA},
        TSceneCase{.Name = "EditedByAnotherProgramJustBeforeTheExchange",
                   .Prepare = WithFile(User),
                   .BeforeTheExchange = EditedByAnotherProgramSoon,
                   .LeftAlone = ChangedDuringTheRun,
                   .After = {{"a.txt", EditedUser}},
                   .Entries = JustA},
        // Where no lease can be had, the file's times and size tell an edit instead: one made
        // meanwhile is kept all the same, and a file nobody touched is converted.
        TSceneCase{.Name = "EditedWithoutALeaseDuringTheRun",
                   .Prepare = TheirFileWrittenLongAgo,
                   .Hold = WithoutLeases,
                   .DuringTheRun = EditedByAnotherProgram,
                   .LeftAlone = ChangedDuringTheRun,
                   .After = {{"a.txt", EditedUser}},
                   .Entries = JustA,
                   .NeedsRoot = ToReplaceAnotherUsersFile},
        TSceneCase{.Name = "EditedWithoutALeaseBeforeTheCommit",
                   .Prepare = TheirFileWrittenLongAgo,
                   .Hold = WithoutLeases,
                   .BeforeCommit = EditedByAnotherProgram,
                   .LeftAlone = ChangedDuringTheRun,
                   .After = {{"a.txt", EditedUser}},
                   .Entries = JustA,
                   .NeedsRoot = ToReplaceAnotherUsersFile},
        TSceneCase{.Name = "EditedWithoutALeaseJustBeforeTheExchange",
                   .Prepare = TheirFileWrittenLongAgo,
                   .Hold = WithoutLeases,
                   .BeforeTheExchange = EditedByAnotherProgram,
                   .LeftAlone = ChangedDuringTheRun,
                   .After = {{"a.txt", EditedUser}},
                   .Entries = JustA,
                   .NeedsRoot = ToReplaceAnotherUsersFile},
        TSceneCase{.Name = "SavedByAnEditorWithoutALeaseJustBeforeTheExchange",
                   .Prepare = TheirFileWrittenLongAgo,
                   .Hold = WithoutLeases,
                   .BeforeTheExchange =
                       [](const TTempDir& d) {
                           d.Write("a.txt~", Other);
                           fs::rename(d.Path("a.txt~"), d.Path("a.txt"));
                       },
                   .LeftAlone = ChangedDuringTheRun,
                   .After = {{"a.txt", Other}},
                   .Entries = JustA,
                   .NeedsRoot = ToReplaceAnotherUsersFile},
        TSceneCase{.Name = "UntouchedWithoutALease",
                   .Prepare = TheirFileWrittenLongAgo,
                   .Hold = WithoutLeases,
                   .After = {{"a.txt", ConvertWhole(User)}},
                   .Entries = JustA,
                   .NeedsRoot = ToReplaceAnotherUsersFile},
        // The rights a new file is given are the file's at the moment it takes the place: one
        // locked down meanwhile (another owner, narrower bits) is left alone, and so is one
        // whose ACL, attributes or names changed, which the copy would no longer match.
        TSceneCase{
            .Name = "LockedDownBeforeTheCommit",
            .Prepare = WithFile(User, 0644),
            .BeforeCommit = [](const TTempDir& d) { ::chmod(d.Path("a.txt").c_str(), 0600); },
            .LeftAlone = RightsChangedDuringTheRun,
            .After = {{"a.txt", User}},
            .Mode = 0600,
            .Entries = JustA},
        TSceneCase{.Name = "GivenToAnotherOwnerBeforeTheCommit",
                   .Prepare = WithFile(User, 0644),
                   .BeforeCommit =
                       [](const TTempDir& d) {
                           ASSERT_EQ(::chown(d.Path("a.txt").c_str(), 65534, 65534), 0);
                       },
                   .LeftAlone = RightsChangedDuringTheRun,
                   .After = {{"a.txt", User}},
                   .Entries = JustA,
                   .NeedsRoot = "to give the file to another user"},
        TSceneCase{
            .Name = "ANameAddedBeforeTheCommit",
            .Prepare = WithFile(User, 0644),
            .BeforeCommit =
                [](const TTempDir& d) { fs::create_hard_link(d.Path("a.txt"), d.Path("b.txt")); },
            .LeftAlone = ChangedDuringTheRun,
            .After = {{"a.txt", User}, {"b.txt", User}},
            .Entries = {"a.txt", "b.txt"}},
        // A new output takes the input's bits as they are when it takes its name.
        TSceneCase{
            .Name = "AutoInputLockedDownBeforeTheCommit",
            .Prepare = WithFile(User, 0644),
            .Output = "out.txt",
            .BeforeCommit = [](const TTempDir& d) { ::chmod(d.Path("a.txt").c_str(), 0600); },
            .LeftAlone = RightsChangedDuringTheRun,
            .After = {{"a.txt", User}},
            .Entries = JustA},
        // Another user's file at the derived name is never handed the text with its own rights:
        // the new file is this user's, with the input's bits.
        TSceneCase{
            .Name = "AutoOutputOfAnotherUserReplacedByANewFile",
            .Prepare =
                [](const TTempDir& d) {
                    WithFile(User, 0600)(d);
                    const std::string theirs = d.Write("out.txt", Other);
                    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
                    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
                },
            .Output = "out.txt",
            .After = {{"a.txt", User}, {"out.txt", ConvertWhole(User)}},
            .OutputMode = 0600,
            .OutputOwner = 0,
            .Asked = true,
            .Entries = {"a.txt", "out.txt"},
            .NeedsRoot = "to give the output to another user"},
        // INPUT OUTPUT: the user named the output, which keeps its own rights.
        TSceneCase{
            .Name = "NamedOutputOfAnotherUserKeepsItsOwner",
            .Prepare =
                [](const TTempDir& d) {
                    WithFile(User, 0600)(d);
                    const std::string theirs = d.Write("out.txt", Other);
                    ASSERT_EQ(::chmod(theirs.c_str(), 0640), 0);
                    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
                },
            .Output = "out.txt",
            .Named = true,
            .After = {{"out.txt", ConvertWhole(User)}},
            .OutputMode = 0640,
            .OutputOwner = 65534,
            .Asked = true,
            .Entries = {"a.txt", "out.txt"},
            .NeedsRoot = "to give the output to another user"},
        // What a killed run left beside the file goes; what is not certainly its own stays.
        TSceneCase{
            .Name = "LeftoversOfAKilledRunCleared",
            .Prepare =
                [](const TTempDir& d) {
                    d.Write("a.txt", User);
                    d.Write(".kalvento-abcd1234", "new text of a killed run");
                    d.Write(".kalvento-linked00", "a user's file");
                    fs::create_hard_link(d.Path(".kalvento-linked00"), d.Path("keep.txt"));
                    d.Write(".kalvento-notours", "not a name we give");
                },
            .After = {{"a.txt", ConvertWhole(User)}},
            .Entries = {".kalvento-linked00", ".kalvento-notours", "a.txt", "keep.txt"}},
        // The names are ours exactly: ten letters of the prefix and eight of 0-9 and a-z; one
        // longer, or with a letter outside those ranges, is a user's own.
        TSceneCase{
            .Name = "NamesAlmostOursStay",
            .Prepare =
                [](const TTempDir& d) {
                    d.Write("a.txt", User);
                    d.Write(".kalvento-09az09az", "new text of a killed run");
                    d.Write(".kalvento-backup2024", "a user's backup");
                    d.Write(".kalvento-abcd1234x", "a user's file");
                    d.Write(".kalvento-ABCD1234", "a user's file");
                    d.Write(".kalvento-abcd123:", "a user's file");
                    d.Write(".kalvento-abcd123`", "a user's file");
                    d.Write(".kalvento-abcd123{", "a user's file");
                },
            .After = {{"a.txt", ConvertWhole(User)}, {".kalvento-backup2024", "a user's backup"}},
            .Entries = {".kalvento-ABCD1234", ".kalvento-abcd1234x",
                        ".kalvento-abcd123:", ".kalvento-abcd123`", ".kalvento-abcd123{",
                        ".kalvento-backup2024", "a.txt"}},
        TSceneCase{
            .Name = "ALeftoverHeldByARunningConversionStays",
            .Prepare =
                [](const TTempDir& d) {
                    d.Write("a.txt", User);
                    d.Write(".kalvento-held0000", "another run's new file");
                },
            .Hold = HeldBy(".kalvento-held0000", THow::Locked),
            .After = {{"a.txt", ConvertWhole(User)}},
            .Entries = {".kalvento-held0000", "a.txt"}},
    };
    return scenes;
}

INSTANTIATE_TEST_SUITE_P(Scenes, ReplacementSceneTest, ::testing::ValuesIn(Scenes()),
                         testing::TCaseName());

// The scenes whose bytes mean the same to a run that writes UTF-8: all but those of a UTF-16 mark
// and a byte of no character, and the scenes of what such a run reads otherwise.
std::vector<TSceneCase> ScenesAlsoForTranscoding() {
    std::vector<TSceneCase> scenes;
    for (const TSceneCase& scene : Scenes()) {
        const std::string_view name = scene.Name;
        if (!name.starts_with("Utf16") && !name.starts_with("FirstByteOfAMark")) {
            scenes.push_back(scene);
        }
    }
    const std::string late = User + User + "\xFF" + User;  // past many reads of 128 bytes
    scenes.push_back({.Name = "Utf16ConvertedWithItsMark",
                      .Prepare = WithFile(std::string("\xFF\xFE"
                                                      "a\0\n\0",
                                                      6)),
                      .After = {{"a.txt",
                                 "\xEF\xBB\xBF"
                                 "a\r\n"}},
                      .Entries = JustA});
    scenes.push_back({.Name = "Utf16BigEndianJapanese",
                      .Prepare = WithFile("\xFE\xFF\x30\x42\x30\x44"),
                      .After = {{"a.txt", "\xEF\xBB\xBF\xE3\x81\x82\xE3\x81\x84"}},
                      .Entries = JustA});
    scenes.push_back({.Name = "Utf16DataAfterItsCtrlZ",
                      .Prepare = WithFile(std::string("\xFF\xFE"
                                                      "a\0\x1A\0b\0",
                                                      8)),
                      .LeftAlone = DataAfterEndMark,
                      .After = {{"a.txt", std::string("\xFF\xFE"
                                                      "a\0\x1A\0b\0",
                                                      8)}},
                      .Entries = JustA});
    scenes.push_back({.Name = "Utf16WithACtrlZAtItsEnd",
                      .Prepare = WithFile(std::string("\xFF\xFE"
                                                      "a\0\x1A\0",
                                                      6)),
                      .After = {{"a.txt",
                                 "\xEF\xBB\xBF"
                                 "a"}},
                      .Entries = JustA});
    scenes.push_back({.Name = "AByteOfNoCharacterLateInTheFile",
                      .Prepare = WithFile(late, 0640),
                      .LeftAlone = NotConvertible,
                      .After = {{"a.txt", late}},
                      .Mode = 0640,
                      .Entries = JustA});
    scenes.push_back({.Name = "AByteOfNoCharacterLateForANewOutput",
                      .Prepare = WithFile(late),
                      .Output = "out.txt",
                      .LeftAlone = NotConvertible,
                      .After = {{"a.txt", late}},
                      .Entries = JustA});
    return scenes;
}

INSTANTIATE_TEST_SUITE_P(Scenes, TranscodingSceneTest,
                         ::testing::ValuesIn(ScenesAlsoForTranscoding()), testing::TCaseName());

// The new files of a group are durable before any of them takes its place, and a stop that comes
// by then leaves every one of them as it was.
TEST(ReplacementGroup, AStopBeforeTheCommitLeavesEveryFile) {
    const TTempDir dir;
    TReplacementGroup group;
    for (std::size_t i = 0; i < 3; ++i) {
        TRecordingHost host;
        host.InputName = dir.Write("f" + std::to_string(i) + ".txt", User);
        const TConversionSettings settings{
            .Output = TOutputTo::ReplacedInput, .Group = &group, .GroupTag = i};
        ASSERT_EQ(RunConversion(host, settings).End, TRunEnd::Converted);
    }
    int asked = 0;
    const std::vector<TReplacementGroup::TResult> results = group.Commit([&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(results.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].Tag, i);
        EXPECT_EQ(results[i].End, TReplacementGroup::TEnd::Stopped);
        EXPECT_EQ(ReadBytes(dir.Path("f" + std::to_string(i) + ".txt")), User);
    }
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"f0.txt", "f1.txt", "f2.txt"}));
    EXPECT_TRUE(group.Empty());
}

// A stop that ends the program from a thread of its own takes the hold first: while a group's
// files take their places and are told, it waits, so the program ends before the first rename or
// after the last, never between.
TEST(ReplacementGroup, AStopThatEndsTheProgramWaitsForTheWholeCommit) {
    const TTempDir dir;
    TReplacementGroup group;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 3; ++i) {
        TRecordingHost host;
        host.InputName = dir.Write("f" + std::to_string(i) + ".txt", User);
        names.push_back(host.InputName);
        const TConversionSettings settings{
            .Output = TOutputTo::ReplacedInput, .Group = &group, .GroupTag = i};
        ASSERT_EQ(RunConversion(host, settings).End, TRunEnd::Converted);
    }
    std::mutex mutex;
    std::condition_variable looked;
    std::optional<std::vector<std::string>> seen;  // the files, as the stop's thread found them
    std::thread stop;
    group.BeforeEachExchange = [&] {
        if (stop.joinable()) {
            return;
        }
        stop = std::thread([&] {
            const TStopHold hold;
            std::vector<std::string> files;
            for (const std::string& name : names) {
                files.push_back(ReadBytes(name));
            }
            const std::lock_guard<std::mutex> lock(mutex);
            seen = std::move(files);
            looked.notify_all();
        });
        // The moment the stop's thread needs to look, where it is let through.
        std::unique_lock<std::mutex> lock(mutex);
        looked.wait_for(lock, std::chrono::milliseconds(200), [&] { return seen.has_value(); });
    };
    bool toldBeforeTheStop = false;
    const std::vector<TReplacementGroup::TResult> results =
        group.Commit([] { return false; }, true,
                     [&](const std::vector<TReplacementGroup::TResult>&) {
                         const std::lock_guard<std::mutex> lock(mutex);
                         toldBeforeTheStop = !seen.has_value();
                     });
    stop.join();
    ASSERT_EQ(results.size(), 3u);
    for (const TReplacementGroup::TResult& result : results) {
        EXPECT_EQ(result.End, TReplacementGroup::TEnd::Committed);
    }
    EXPECT_TRUE(toldBeforeTheStop);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, std::vector<std::string>(3, ConvertWhole(User)));
}

// Runs the body in a child where the system calls given fail with EIO, as under a seccomp filter;
// the body's number is the child's exit status, 100 where no filter could be set.
int StatusWhereTheseFail(const std::vector<unsigned>& calls, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        std::vector<sock_filter> filter = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const auto toError = static_cast<unsigned char>(calls.size() - i);
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls[i], toError, 0));
        }
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO));
        const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int StatusWhereEverySyncFails(const std::function<int()>& body) {
    return StatusWhereTheseFail({__NR_fsync, __NR_fdatasync, __NR_syncfs}, body);
}

// Without the sync a crash could leave the new name on a file whose bytes never reached the
// disk. A child whose every sync fails must keep the old file.
TEST(ReplacementGroup, TheNewFileIsDurableBeforeItTakesThePlace) {
    const TTempDir dir;
    const std::string file = dir.Write("a.txt", User);
    const int status = StatusWhereEverySyncFails([&] {
        TRecordingHost host;
        host.InputName = file;
        try {
            RunConversion(host, {.Output = TOutputTo::ReplacedInput});
        } catch (const EInOutError& failure) {
            return failure.ErrorCode() == EIO ? 0 : 1;
        }
        return 2;  // replaced without a sync
    });
    ASSERT_NE(status, 100) << "no seccomp filter here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(file), User);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"a.txt"});
}

// A group is made durable at once, before the first of its files takes its place: where that
// sync fails, every file of the group fails with it and none is replaced.
TEST(ReplacementGroup, TheGroupIsDurableBeforeItsFirstFileTakesItsPlace) {
    const TTempDir dir;
    const std::vector<std::string> files = {dir.Write("f0.txt", User), dir.Write("f1.txt", User)};
    const int status = StatusWhereEverySyncFails([&] {
        TReplacementGroup group;
        for (std::size_t i = 0; i < files.size(); ++i) {
            TRecordingHost host;
            host.InputName = files[i];
            const TConversionSettings settings{
                .Output = TOutputTo::ReplacedInput, .Group = &group, .GroupTag = i};
            if (RunConversion(host, settings).End != TRunEnd::Converted) {
                return 3;
            }
        }
        for (const TReplacementGroup::TResult& result : group.Commit([] { return false; })) {
            if (result.End != TReplacementGroup::TEnd::Failed || !result.Failure ||
                result.Failure->ErrorCode() != EIO) {
                return 2;  // replaced without a sync
            }
        }
        return 0;
    });
    ASSERT_NE(status, 100) << "no seccomp filter here";
    EXPECT_EQ(status, 0);
    for (const std::string& file : files) {
        EXPECT_EQ(ReadBytes(file), User) << file;
    }
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"f0.txt", "f1.txt"}));
}

// An ACL as setfacl stores it: a version, then each entry's tag, rights and id. This one is
// user::rw- user:<named>:<rights> group::r-- mask::<rights> other::r--.
std::string AclWithNamedUser(std::uint32_t named, std::uint16_t rights) {
    std::string acl("\x02\x00\x00\x00", 4);
    for (const auto& [tag, entryRights, id] :
         std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>>{
             {0x01, 6, 0xFFFFFFFF},
             {0x02, rights, named},
             {0x04, 4, 0xFFFFFFFF},
             {0x10, rights, 0xFFFFFFFF},
             {0x20, 4, 0xFFFFFFFF}}) {
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&entryRights), 2);
        acl.append(reinterpret_cast<const char*>(&id), 4);
    }
    return acl;
}

// The old file's extended attributes and ACL pass to the new one as they were, whatever the new
// file would have from its folder: in a folder without a default ACL it has none, and in one
// with another default ACL that one does not stay.
TEST(InPlaceRights, KeepsExtendedAttributesAndTheAclExactly) {
    const TTempDir dir;
    const std::string access = AclWithNamedUser(1234, 6);
    const std::vector<std::string> folders = {dir.Path("bare"), dir.Path("inherits")};
    for (const std::string& folder : folders) {
        fs::create_directory(folder);
        const std::string withAcl = folder + "/acl.txt";
        const std::string plain = folder + "/plain.txt";
        WriteBytes(withAcl, User);
        WriteBytes(plain, User);
        ASSERT_EQ(::chmod(withAcl.c_str(), 0644), 0);
        ASSERT_EQ(::chmod(plain.c_str(), 0640), 0);
        if (::setxattr(withAcl.c_str(), "system.posix_acl_access", access.data(), access.size(),
                       0) != 0 ||
            ::setxattr(withAcl.c_str(), "user.kalvento", "note", 4, 0) != 0) {
            GTEST_SKIP() << "this file system keeps no ACL or user attribute: "
                         << std::strerror(errno);
        }
    }
    const std::string folderDefault = AclWithNamedUser(4321, 4);
    ASSERT_EQ(::setxattr(folders[1].c_str(), "system.posix_acl_default", folderDefault.data(),
                         folderDefault.size(), 0),
              0);
    const auto attribute = [](const std::string& file, const char* name) {
        char value[256];
        const ssize_t size = ::getxattr(file.c_str(), name, value, sizeof value);
        return size < 0 ? std::string("none") : std::string(value, static_cast<std::size_t>(size));
    };
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        const std::string withAcl = folder + "/acl.txt";
        const std::string plain = folder + "/plain.txt";
        const std::string aclBefore = attribute(withAcl, "system.posix_acl_access");
        for (const std::string& file : {withAcl, plain}) {
            TRecordingHost host;
            host.InputName = file;
            ASSERT_EQ(RunConversion(host, {.Output = TOutputTo::ReplacedInput}).End,
                      TRunEnd::Completed);
            EXPECT_EQ(ReadBytes(file), ConvertWhole(User));
        }
        EXPECT_EQ(attribute(withAcl, "system.posix_acl_access"), aclBefore);
        EXPECT_EQ(attribute(withAcl, "user.kalvento"), "note");
        EXPECT_EQ(ModeOf(withAcl), 0664u);  // the group's bits are the ACL's mask, as before
        EXPECT_EQ(attribute(plain, "system.posix_acl_access"), "none");
        EXPECT_EQ(ModeOf(plain), 0640u);
    }
}

// A folder deeper than the system takes in one name: reached a piece at a time, and the new
// file's own name stays short.
TEST(InPlaceRights, FoldersDeeperThanAPathCanName) {
    const TTempDir dir;
    const std::string part(200, 'd');
    std::string path = dir.Path();
    int folder = ::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int depth = 0; depth < 25; ++depth) {
        ASSERT_EQ(::mkdirat(folder, part.c_str(), 0755), 0);
        const int deeper = ::openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = deeper;
        path += "/" + part;
    }
    const int file = ::openat(folder, "deep.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(file, "a\nb\n", 4), 4);
    ::close(file);
    ASSERT_GT(path.size(), 4096u);
    TRecordingHost host;
    host.InputName = path + "/deep.txt";
    EXPECT_EQ(RunConversion(host, {.Output = TOutputTo::ReplacedInput}).End, TRunEnd::Completed);
    char converted[16] = {};
    const int read = ::openat(folder, "deep.txt", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::read(read, converted, sizeof converted), 6);
    ::close(read);
    EXPECT_STREQ(converted, "a\r\nb\r\n");
    // Removed from the bottom up, as no name reaches the deepest folders.
    ::unlinkat(folder, "deep.txt", 0);
    for (int depth = 0; depth < 25; ++depth) {
        const int up = ::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = up;
        ::unlinkat(folder, part.c_str(), AT_REMOVEDIR);
    }
    ::close(folder);
}

// -p gives a new output the input's ACL before its bits, so that nobody whom the ACL shuts out
// ever holds it open: where the ACL cannot be given at all, the output stays 0600, never with the
// input's bits and without the ACL that narrows them.
TEST(PreserveRights, TheBitsNeverComeBeforeTheAcl) {
    const TTempDir dir;
    const std::string input = dir.Write("a.txt", User);
    // user::rw- user:1234:--- group::r-- mask::r-- other::---, shown as mode 0640.
    std::string acl("\x02\x00\x00\x00", 4);
    for (const auto& [tag, rights, id] :
         std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>>{
             {0x01, 6, 0xFFFFFFFF},
             {0x02, 0, 1234},
             {0x04, 4, 0xFFFFFFFF},
             {0x10, 4, 0xFFFFFFFF},
             {0x20, 0, 0xFFFFFFFF}}) {
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&rights), 2);
        acl.append(reinterpret_cast<const char*>(&id), 4);
    }
    if (::setxattr(input.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "this file system keeps no ACL: " << std::strerror(errno);
    }
    ASSERT_EQ(ModeOf(input), 0640u);
    for (const TOutputTo output : {TOutputTo::NamedFile, TOutputTo::NewNamedFile}) {
        const std::string name = output == TOutputTo::NamedFile ? "named.txt" : "new.txt";
        const int status = StatusWhereTheseFail({__NR_fsetxattr, __NR_setxattr}, [&] {
            TRecordingHost host;
            host.InputName = input;
            host.OutputName = dir.Path(name);
            const TRunOutcome outcome = RunConversion(host, {.Output = output, .Preserve = true});
            if (outcome.PreserveError != EIO) {
                return 3;  // the ACL was not even tried
            }
            return ModeOf(dir.Path(name)) == 0600 ? 0 : 1;
        });
        ASSERT_NE(status, 100) << "no seccomp filter here";
        EXPECT_EQ(status, 0) << name << ": the input's bits came without its ACL";
    }
}

}  // namespace
}  // namespace kalvento
