/*
 * Tests the buffered text reader on temporary files and on a pipe. Each parameterized case writes
 * its content to a file and reads it twice: byte by byte through ReadToEnd, then in runs through
 * TakeRun. Both passes must match the expected delivery, which stops before the first '\x1A' byte.
 * The other tests check that AtEnd consumes nothing, that reads past the end keep returning the
 * mark, and that each refill draws one 128-byte block from the system. Reads are only valid
 * between OpenForReading and CloseReader.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/file/TextFileReader.h"
#include "tests/support/CaseName.h"
#include "tests/support/PipeProbe.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::TTempDir;

// Reads until the end test says so, then checks that the end holds: three more reads of EndMark.
std::string ReadToEnd(TTextFileReader& reader) {
    std::string delivered;
    // Only AtEnd ends the loop, so a mark byte in the content is never appended to the result.
    while (!reader.AtEnd()) {
        delivered += static_cast<char>(reader.ReadByte());
    }
    // Three extra reads show that the end is sticky: reading past it keeps yielding EndMark and
    // never reopens input.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.ReadByte(), EndMark);
        EXPECT_TRUE(reader.AtEnd());
    }
    return delivered;
}

struct TReadCase {
    const char* Name;
    // Gives failure messages the case name instead of raw content bytes.
    friend void PrintTo(const TReadCase& c, std::ostream* out) { *out << c.Name; }
    std::string Content;
    // Content cut just before its first '\x1A' byte, or all of Content when it has none.
    std::string Delivered;
};

class TextFileReaderTest : public ::testing::TestWithParam<TReadCase> {};

TEST_P(TextFileReaderTest, DeliversUpToTheEndOfInput) {
    const TTempDir dir;
    const std::string name = dir.Write("in.txt", GetParam().Content);
    TTextFileReader reader;
    reader.OpenForReading(name);
    EXPECT_EQ(ReadToEnd(reader), GetParam().Delivered);
    reader.CloseReader();
    EXPECT_FALSE(reader.IsOpen());

    // The conversion's way: whole runs of buffered bytes, never more than one block at a time.
    reader.OpenForReading(name);
    std::string delivered;
    // The first empty run is taken as the end of input.
    for (auto run = reader.TakeRun(); !run.empty(); run = reader.TakeRun()) {
        EXPECT_LE(run.size(), TextBufferSize);
        delivered.append(run.begin(), run.end());
    }
    EXPECT_EQ(delivered, GetParam().Delivered);
    // Taking again after the end stays empty.
    EXPECT_TRUE(reader.TakeRun().empty());
    EXPECT_TRUE(reader.AtEnd());
}

std::string Counting(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
        // Digits cycle through 0 to 9, so Counting(12) is "012345678901" and misplaced bytes near
        // a buffer edge show up.
        bytes += static_cast<char>('0' + i % 10);
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileReaderTest,
    ::testing::Values(TReadCase{"Empty", "", ""}, TReadCase{"TwoBytes", "AB", "AB"},
                      TReadCase{"EndMarkStopsInput",
                                "A\x1A"
                                "B",
                                "A"},
                      TReadCase{"EndMarkFirst",
                                "\x1A"
                                "abc",
                                ""},
                      TReadCase{"ExactlyOneBuffer", Counting(128), Counting(128)},
                      TReadCase{"OneBufferAndOne", Counting(129), Counting(129)},
                      TReadCase{"EndMarkInSecondBuffer",
                                Counting(200) + "\x1A"
                                                "tail",
                                Counting(200)},
                      TReadCase{"NulAndHighBytesPass", std::string("\0\xFF\r\n", 4),
                                std::string("\0\xFF\r\n", 4)}),
    testing::TCaseName());

TEST(TextFileReader, EndTestNeverConsumes) {
    const TTempDir dir;
    TTextFileReader reader;
    reader.OpenForReading(dir.Write("in.txt", "AB"));
    EXPECT_FALSE(reader.AtEnd());
    // A second AtEnd still leaves 'A' as the next byte.
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.ReadByte(), 'A');
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.ReadByte(), 'B');
    EXPECT_TRUE(reader.AtEnd());
}

TEST(TextFileReader, ReadsPastTheEndWithoutTestingIt) {
    const TTempDir dir;
    TTextFileReader reader;
    reader.OpenForReading(dir.Write("in.txt", "0123456789"));
    std::string sample;
    // Ten real bytes are followed by 73 reads past the end, and each of those yields '\x1A'.
    for (int i = 0; i < 83; ++i) {
        sample += static_cast<char>(reader.ReadByte());
    }
    EXPECT_EQ(sample, "0123456789" + std::string(73, '\x1A'));
}

// A pipe shows how much the reader has taken from the system: one block of 128 per refill.
TEST(TextFileReader, TakesOneBlockOf128PerRefill) {
    const TTempDir dir;
    const testing::TPipeProbe pipe(dir.Path("pipe"));
    const std::string content = Counting(300);
    // All 300 bytes are queued before opening, so Waiting shows exactly what the reader has drawn.
    ASSERT_EQ(::write(pipe.Descriptor(), content.data(), content.size()), 300);

    TTextFileReader reader;
    reader.OpenForReading(pipe.Path());
    // Opening draws nothing yet.
    EXPECT_EQ(pipe.Waiting(), 300);
    std::string delivered;
    for (int i = 0; i < 128; ++i) {
        delivered += static_cast<char>(reader.ReadByte());
    }
    // The first 128 reads cost one block: 300 - 128 = 172 left.
    EXPECT_EQ(pipe.Waiting(), 172);
    delivered += static_cast<char>(reader.ReadByte());
    // The 129th read triggers one more block: 172 - 128 = 44.
    EXPECT_EQ(pipe.Waiting(), 44);
    EXPECT_EQ(delivered, content.substr(0, 129));
}

}  // namespace
}  // namespace kalvento
