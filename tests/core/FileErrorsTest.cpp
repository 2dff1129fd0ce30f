// Real failures of the file system, and the numbers and texts the user sees for them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "core/file/FileErrors.h"
#include "core/file/TextFileReader.h"
#include "core/file/TextFileWriter.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::TTempDir;

// One failure to provoke: Attempt runs against a fresh temporary folder and must throw an
// EInOutError whose ErrorCode and what() equal the two fields below.
struct TFailureCase {
    const char* Name;
    // PrintTo lets gtest show the case by its Name rather than by its bytes.
    friend void PrintTo(const TFailureCase& c, std::ostream* out) { *out << c.Name; }
    std::function<void(const TTempDir&)> Attempt;
    int ErrorCode;
    const char* Message;
};

class FileErrorsTest : public ::testing::TestWithParam<TFailureCase> {};

TEST_P(FileErrorsTest, RaisesTheNumberAndTheText) {
    // Every case gets the same setting: file.txt with one byte and an empty folder, which
    // FileUsedAsFolder, FolderAsOutput and FolderAsInput rely on.
    const TTempDir dir;
    dir.Write("file.txt", "x");
    std::filesystem::create_directory(dir.Path("folder"));
    try {
        GetParam().Attempt(dir);
        // Reached only when Attempt returns normally; an exception of another type is not caught
        // here and ends the test as a failure too.
        FAIL() << "no failure raised";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), GetParam().ErrorCode);
        EXPECT_STREQ(error.what(), GetParam().Message);
    }
}

// Opening and one byte read, so a failure at either step raises.
void Read(const std::string& name) {
    TTextFileReader reader;
    reader.OpenForReading(name);
    reader.ReadByte();
}

// All three steps of writing, so a failure can come from creation, from handing the bytes over, or
// from closing.
void Write(const std::string& name) {
    TTextFileWriter writer;
    writer.CreateForWriting(name);
    writer.AppendBytes("a few bytes");
    writer.CloseWriter();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileErrorsTest,
    ::testing::Values(
        TFailureCase{"MissingFile", [](const TTempDir& d) { Read(d.Path("none.txt")); }, 2,
                     "ファイルが見つかりません"},
        TFailureCase{"MissingFolderForReading",
                     [](const TTempDir& d) { Read(d.Path("no/such/none.txt")); }, 3,
                     "不正なファイル名です"},
        TFailureCase{"MissingFolderForWriting",
                     [](const TTempDir& d) { Write(d.Path("no/out.txt")); }, 3,
                     "不正なファイル名です"},
        TFailureCase{"FileUsedAsFolder", [](const TTempDir& d) { Write(d.Path("file.txt/x")); }, 3,
                     "不正なファイル名です"},
        TFailureCase{"ZeroByteInName",
                     [](const TTempDir& d) { Read(d.Path("file.txt") + std::string(1, '\0')); }, 3,
                     "不正なファイル名です"},
        TFailureCase{"FolderAsOutput", [](const TTempDir& d) { Write(d.Path("folder")); }, 5,
                     "ファイルへのアクセスが拒否されました"},
        TFailureCase{"FolderAsInput", [](const TTempDir& d) { Read(d.Path("folder")); }, 5,
                     "ファイルへのアクセスが拒否されました"},
        TFailureCase{"NameTooLong", [](const TTempDir& d) { Write(d.Path(std::string(300, 'n'))); },
                     36, "I/O エラー (36)"},
        TFailureCase{"FullDiskAtClose", [](const TTempDir&) { Write("/dev/full"); }, 28,
                     "I/O エラー (28)"},
        TFailureCase{"FullDiskAtHandOver",
                     [](const TTempDir&) {
                         // No CloseWriter here, so the case passes only if AppendBytes itself
                         // raises for these 128 bytes.
                         TTextFileWriter writer;
                         writer.CreateForWriting("/dev/full");
                         writer.AppendBytes(std::string(128, 'x'));
                     },
                     28, "I/O エラー (28)"},
        // EPIPE is 32 on Linux, the sharing conflict's number: a broken pipe has its own.
        TFailureCase{"ReaderOfThePipeHasGone",
                     [](const TTempDir& d) {
                         // Ignoring SIGPIPE turns the write to a pipe without a reader into an
                         // EPIPE failure instead of ending the process.
                         std::signal(SIGPIPE, SIG_IGN);  // as both programs do at start
                         const std::string fifo = d.Path("fifo");
                         ::mkfifo(fifo.c_str(), 0600);
                         // A reader must exist before the writer opens the fifo; opening it
                         // without blocking lets this open return at once although no writer
                         // exists yet.
                         const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
                         TTextFileWriter writer;
                         writer.CreateForWriting(fifo);
                         ::close(reader);
                         // The only reader is closed, so this hand-over meets the broken pipe and
                         // must report 109, not EPIPE's own number.
                         writer.AppendBytes(std::string(128, 'x'));
                     },
                     109, "I/O エラー (109)"}),
    testing::TCaseName());

TEST(FileErrors, TooManyOpenFiles) {
    const TTempDir dir;
    const std::string name = dir.Write("file.txt", "x");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // UBSan's type check needs a descriptor the first time it meets a type; meet it now.
    EXPECT_EQ(InOutErrorFromSystem(EMFILE).ErrorCode(), 4);
    // The system hands out the lowest free number, so a limit there leaves no room at all.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = saved;
    // Descriptors must stay below the limit; with 0, 1 and 2 open, dup gives 3, the limit becomes
    // 3 and the next open fails with EMFILE.
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    int errorCode = 0;
    std::string message;
    try {
        // The reader lives inside the try, so whatever it opened is closed before the limit is
        // restored.
        TTextFileReader reader;
        reader.OpenForReading(name);
    } catch (const EInOutError& error) {
        errorCode = error.ErrorCode();
        message = error.what();
    }
    // Restored before the checks, so a failed expectation still leaves later tests their usual
    // limit.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(errorCode, 4);
    EXPECT_EQ(message, "オープンしたファイルが多すぎます");
}

// The kind, not the number, tells the conditions apart: EIO is 5, as "access denied" is.
TEST(FileErrors, SystemNumbersThatCollideWithFixedOnesKeepTheGenericText) {
    // EIO maps to the same number, 5, as access denied, yet keeps the System kind and the generic
    // text with its number.
    const EInOutError error = InOutErrorFromSystem(EIO);
    EXPECT_EQ(error.ErrorCode(), 5);
    EXPECT_EQ(error.Kind(), TFailureKind::System);
    EXPECT_STREQ(error.what(), "I/O エラー (5)");
    const EInOutError denied = InOutErrorFromSystem(EACCES);
    EXPECT_EQ(denied.ErrorCode(), 5);
    EXPECT_EQ(denied.Kind(), TFailureKind::AccessDenied);
    EXPECT_EQ(InOutErrorFromSystem(ENOENT).Kind(), TFailureKind::FileNotFound);
    EXPECT_EQ(InOutErrorFromSystem(EPIPE).Kind(), TFailureKind::BrokenPipe);
    // A sharing conflict built from its fixed number, not from a system one, still gets its own
    // kind.
    EXPECT_EQ(NumberedError(SharingViolationCode).Kind(), TFailureKind::SharingViolation);
}

}  // namespace
}  // namespace kalvento
