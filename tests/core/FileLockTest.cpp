// A file that one side holds open must refuse the other side under every name it has, or a
// conversion could empty its own input.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/file/FileErrors.h"
#include "core/file/FileQueries.h"
#include "core/file/TextFileReader.h"
#include "core/file/TextFileWriter.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::ReadBytes;
using testing::TTempDir;

const std::string Content = "line one\r\nline two\r\n";

// Works inside a fresh folder, so that relative names can be tried too.
class FileLockTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        FSavedFolder = std::filesystem::current_path();
        std::filesystem::current_path(FDir.Path());
        FDir.Write("a.txt", Content);
        std::filesystem::create_directory("dir");
        std::filesystem::create_symlink("a.txt", "link.txt");
        std::filesystem::create_hard_link("a.txt", "hard.txt");
    }
    void TearDown() override { std::filesystem::current_path(FSavedFolder); }

    // The same file named every way but the first.
    std::string Alias() const {
        const std::string name = GetParam();
        return name == "absolute" ? FDir.Path("a.txt") : name;
    }

    TTempDir FDir;
    std::filesystem::path FSavedFolder;
};

void ExpectSharingViolation(const auto& open) {
    try {
        open();
        FAIL() << "the second opening was allowed";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), 32);
        EXPECT_STREQ(error.what(), "I/O エラー (32)");
    }
}

TEST_P(FileLockTest, WriterIsRefusedWhileAReaderHoldsTheFile) {
    TTextFileReader reader;
    reader.OpenForReading("a.txt");
    TTextFileWriter writer;
    ExpectSharingViolation([&] { writer.CreateForWriting(Alias()); });
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(ReadBytes("a.txt"), Content);
    EXPECT_EQ(reader.ReadByte(), 'l');  // the reader is unharmed
}

TEST_P(FileLockTest, ReaderIsRefusedWhileAWriterHoldsTheFile) {
    TTextFileWriter writer;
    writer.CreateForWriting("a.txt");
    TTextFileReader reader;
    ExpectSharingViolation([&] { reader.OpenForReading(Alias()); });
    EXPECT_FALSE(reader.IsOpen());
}

TEST_P(FileLockTest, ReadersShareAndTheSizeCanBeTaken) {
    TTextFileReader first;
    first.OpenForReading("a.txt");
    TTextFileReader second;
    second.OpenForReading(Alias());
    EXPECT_EQ(QueryFileSize(Alias()), static_cast<std::int64_t>(Content.size()));
}

INSTANTIATE_TEST_SUITE_P(Names, FileLockTest,
                         ::testing::Values("a.txt", "./a.txt", "absolute", "dir/../a.txt",
                                           "link.txt", "hard.txt"),
                         [](const auto& tested) {
                             std::string name;
                             for (const char c : std::string(tested.param)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(FileLock, AnotherProcessHoldingTheFileRefusesTheWriter) {
    const TTempDir dir;
    const std::string name = dir.Write("a.txt", Content);
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TTextFileReader reader;
        reader.OpenForReading(name);
        char signal = 'r';
        (void)!::write(ready[1], &signal, 1);
        (void)!::read(release[0], &signal, 1);
        ::_exit(0);
    }
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    TTextFileWriter writer;
    ExpectSharingViolation([&] { writer.CreateForWriting(name); });
    (void)!::write(release[1], &signal, 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (const int end : {ready[0], ready[1], release[0], release[1]}) {
        ::close(end);
    }
    EXPECT_EQ(ReadBytes(name), Content);
    writer.CreateForWriting(name);  // free again once the other side has gone
    writer.CloseWriter();
}

// Locks bind plain files; what else holds the input's data is found by what the open files are.
TEST(FileIdentity, TheInputsDataUnderAnotherNameIsRefused) {
    const TTempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_hard_link(fifo, dir.Path("same-fifo"));
    TTextFileReader reader;
    reader.OpenForReading(fifo);
    TTextFileWriter writer;
    ExpectSharingViolation(
        [&] { writer.CreateForWriting(dir.Path("same-fifo"), &reader.Identity()); });
    EXPECT_FALSE(writer.IsOpen());

    // A device that is everyone's never counts as the input, even when it is read and written.
    TTextFileReader zeros;
    zeros.OpenForReading("/dev/null");
    writer.CreateForWriting("/dev/../dev/null", &zeros.Identity());
    writer.CloseWriter();
}

}  // namespace
}  // namespace kalvento
