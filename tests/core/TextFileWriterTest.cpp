/*
 * Tests the buffered text writer on files and on a pipe. Appended bytes collect in a 128-byte
 * buffer that is handed to the file only when full, and CloseWriter flushes the remainder. After
 * each append the file size must be the largest multiple of 128 not above the total.
 * CreateForWriting must also empty an existing file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/file/TextFileWriter.h"
#include "tests/support/PipeProbe.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::ReadBytes;
using testing::TTempDir;

std::string Letters(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
        // Letters cycle from a to z, so any reordering of bytes changes the text.
        bytes += static_cast<char>('a' + i % 26);
    }
    return bytes;
}

long long FileSize(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat(name.c_str(), &info), 0);
    return info.st_size;
}

TEST(TextFileWriter, HandsOverOnlyFullBuffersUntilClose) {
    const TTempDir dir;
    const std::string name = dir.Path("out.txt");
    const std::string content = Letters(300);
    TTextFileWriter writer;
    writer.CreateForWriting(name);
    for (const char byte : content) {
        writer.AppendBytes(std::string_view(&byte, 1));
    }
    // After 300 appends, two full blocks (256 bytes) are on disk and 44 wait for close.
    EXPECT_EQ(ReadBytes(name), content.substr(0, 256));
    writer.CloseWriter();
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(ReadBytes(name), content);
}

// Pieces of every awkward length around the buffer's edge, including empty ones.
TEST(TextFileWriter, KeepsEveryByteInOrderWhateverThePieces) {
    const TTempDir dir;
    const std::string name = dir.Path("out.txt");
    const std::vector<std::size_t> pieces = {0, 1, 127, 1, 128, 0, 129, 255, 3, 1000, 2, 126};
    std::string expected;
    TTextFileWriter writer;
    writer.CreateForWriting(name);
    for (const std::size_t size : pieces) {
        // Each piece continues the alphabet where the previous one stopped, so the file must read
        // as one unbroken sequence.
        const std::string piece = Letters(size + expected.size()).substr(expected.size());
        writer.AppendBytes(piece);
        expected += piece;
        // For example, pieces 0, 1 and 127 total 128, giving 128 on disk; the next single byte
        // makes 129, still 128 on disk.
        EXPECT_EQ(FileSize(name), static_cast<long long>(expected.size() / 128 * 128));
    }
    writer.CloseWriter();
    EXPECT_EQ(ReadBytes(name), expected);
}

TEST(TextFileWriter, EmptiesALongerExistingFile) {
    const TTempDir dir;
    const std::string name = dir.Write("out.txt", Letters(1000));
    TTextFileWriter writer;
    writer.CreateForWriting(name);
    writer.AppendBytes("new");
    writer.CloseWriter();
    // Only "new" remains, so creating truncated the old 1000 bytes.
    EXPECT_EQ(ReadBytes(name), "new");
}

// A pipe shows each hand-over as it happens: 128 bytes at a time, the rest at close.
TEST(TextFileWriter, WritesOneBlockPerFullBuffer) {
    const TTempDir dir;
    const testing::TPipeProbe pipe(dir.Path("pipe"));

    TTextFileWriter writer;
    writer.CreateForWriting(pipe.Path());
    writer.AppendBytes(Letters(127));
    // 127 bytes leave the buffer one short of full.
    EXPECT_EQ(pipe.Waiting(), 0);
    writer.AppendBytes("x");
    // The 128th byte completes the buffer and sends it.
    EXPECT_EQ(pipe.Waiting(), 128);
    writer.AppendBytes(Letters(172));
    // 128 + 172 = 300 bytes completes one more block at 256, leaving 44 for close.
    EXPECT_EQ(pipe.Waiting(), 256);
    writer.CloseWriter();
    EXPECT_EQ(pipe.Waiting(), 300);
}

}  // namespace
}  // namespace kalvento
