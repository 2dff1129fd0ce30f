/*
 * Checks two file queries. IsExistingFile must accept a regular file and /dev/null, and refuse a
 * folder, a missing name, a dangling link, the empty name and a name with a NUL inside.
 * QueryFileSize must report sizes past 32 bits, and must raise EFOpenError naming the file when it
 * cannot open it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/file/FileErrors.h"
#include "core/file/FileQueries.h"
#include "tests/support/TempDir.h"

namespace kalvento {
namespace {

using testing::TTempDir;

TEST(IsExistingFile, TellsFilesFromEverythingElse) {
    const TTempDir dir;
    const std::string file = dir.Write("empty.txt", "");
    std::filesystem::create_directory(dir.Path("folder"));
    std::filesystem::create_symlink(dir.Path("gone.txt"), dir.Path("dangling"));

    EXPECT_TRUE(IsExistingFile(file));
    EXPECT_TRUE(IsExistingFile("/dev/null"));
    EXPECT_FALSE(IsExistingFile(dir.Path("folder")));
    EXPECT_FALSE(IsExistingFile(dir.Path("missing.txt")));
    EXPECT_FALSE(IsExistingFile(dir.Path("dangling")));
    EXPECT_FALSE(IsExistingFile(""));
    // The part before the NUL names an existing file, so the query must judge the whole string and
    // not stop at the NUL.
    EXPECT_FALSE(IsExistingFile(file + std::string(1, '\0') + "x"));
}

TEST(QueryFileSize, GivesTheTrueSizeBeyondFourGigabytes) {
    const TTempDir dir;
    const std::string name = dir.Write("sparse.bin", "");
    // 5 GiB plus 7 bytes is 5368709127, which is more than 32 bits hold; truncate lengthens the
    // empty file without writing data.
    const std::int64_t size = (std::int64_t{5} << 30) + 7;
    ASSERT_EQ(::truncate(name.c_str(), size), 0);
    EXPECT_EQ(QueryFileSize(name), size);
    EXPECT_EQ(QueryFileSize(dir.Write("three.txt", "abc")), 3);
}

TEST(QueryFileSize, NamesTheFileItCannotOpen) {
    const TTempDir dir;
    const std::string name = dir.Path("missing.txt");
    try {
        QueryFileSize(name);
        FAIL() << "no failure raised";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()), "ファイル " + name + " は開けません");
    }
}

}  // namespace
}  // namespace kalvento
