// Where a file stands, under reads from two threads: the window's grid reads
// shown rows back at their offsets, through a second descriptor of the same
// open file, while the search reads on from where it stands.

#include "platform/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace glossik::platform {
namespace {

TEST(FilePlaceTest, ReadsAtOffsetsFromAnotherThreadLeaveThePlainReadsPlace)
{
    // Lines that each say where they are, so that a piece read twice or
    // skipped shows.
    std::string text;
    for (int line = 0; text.size() < (std::size_t{4} << 20); ++line)
        text += "line " + std::to_string(line) + "\n";
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("glossik-place-" + std::to_string(std::random_device{}()) + ".txt");
    std::ofstream(path, std::ios::binary) << text;
    const int fd = OpenForReading(path.string(), false);
    ASSERT_GE(fd, 0);
    const int rowsFd = Duplicate(fd);
    ASSERT_GE(rowsFd, 0);

    std::atomic<bool> done{false};
    std::atomic<int> wrongRows{0};
    std::thread rows([&] {
        std::int64_t at = 0;
        char row[32];
        while (!done.load()) {
            const std::int64_t got = ReadAt(rowsFd, row, sizeof row, at);
            if (got != static_cast<std::int64_t>(sizeof row) ||
                text.compare(at, sizeof row, row, sizeof row) != 0)
                wrongRows.fetch_add(1);
            at = (at + 4099) % static_cast<std::int64_t>(text.size() - sizeof row);
        }
    });
    std::string read;
    char piece[4096];
    std::int64_t got = 0;
    while ((got = ReadSome(fd, piece, sizeof piece)) > 0)
        read.append(piece, static_cast<std::size_t>(got));
    done.store(true);
    rows.join();
    CloseFile(rowsFd);
    CloseFile(fd);
    std::filesystem::remove(path);

    EXPECT_EQ(got, 0);
    EXPECT_EQ(read.size(), text.size());
    EXPECT_TRUE(read == text) << "the plain reads went from a place the other thread moved";
    EXPECT_EQ(wrongRows.load(), 0);
}

} // namespace
} // namespace glossik::platform
