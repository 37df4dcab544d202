/*
 * Tests ArchiveFile against a temporary file whose bytes follow from their positions, so expected
 * values are computed rather than read back. The fixture writes the file before each test and
 * removes it afterwards. The tests move with Seek, then read or search, and check the position
 * left behind as well as the bytes; the search test repeats its cases on an in-memory file.
 */
#include "arc/archive_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace arc {
namespace {

// Byte i of the test file.
std::uint8_t PatternAt(std::int64_t i) {
    // As 7 is odd, i * 7 alone repeats every 256 bytes, and bytes from the wrong 32 KiB buffer
    // would look right. With i / 251 added, bytes 32768 apart differ by 130 or 131 modulo 256.
    // Byte 300 is (2100 + 1) & 0xFF = 53.
    return static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
}

class ArchiveFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart.
        path_ = std::filesystem::temp_directory_path() /
                ("arc_file_test_" + std::to_string(::getpid()));
        std::vector<char> bytes(kSize);
        for (std::int64_t i = 0; i < kSize; ++i) {
            bytes[static_cast<std::size_t>(i)] = static_cast<char>(PatternAt(i));
        }
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(path_, std::ios::binary).write(bytes.data(), kSize);
    }
    void TearDown() override { std::filesystem::remove(path_); }

    static constexpr std::int64_t kSize = 100000;  // several read buffers
    std::filesystem::path path_;
};

TEST_F(ArchiveFileTest, ReadsAcrossBufferEdgesAndStopsAtTheEnd) {
    ArchiveFile f;
    ASSERT_EQ(f.Open(path_.string()), 0);
    EXPECT_EQ(f.Size(), kSize);
    // Twenty bytes from 32760 cross 32768, and from 65530 cross 65536; 1000 then steps back. kSize
    // - 20 must stay last, since the ReadByte after the loop expects to stand at the end.
    for (std::int64_t at : {std::int64_t{0}, std::int64_t{32760}, std::int64_t{65530},
                            std::int64_t{1000}, kSize - 20}) {
        std::array<std::uint8_t, 20> got{};
        ASSERT_TRUE(f.Seek(at));
        ASSERT_TRUE(f.ReadExact(got)) << at;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], PatternAt(at + static_cast<std::int64_t>(i))) << at + i;
        }
    }
    EXPECT_EQ(f.ReadByte(), -1);  // at the end
    ASSERT_TRUE(f.Seek(kSize - 3));
    std::array<std::uint8_t, 10> tail{};
    EXPECT_EQ(f.Read(tail), 3u);  // a short read delivers what there is
    EXPECT_EQ(f.Position(), kSize);
    EXPECT_TRUE(f.Seek(kSize + 100));  // beyond the end is allowed, reading is not
    EXPECT_EQ(f.ReadByte(), -1);
    EXPECT_FALSE(f.Seek(-1));
    EXPECT_FALSE(f.Seek(ArchiveFile::kMaxOffset + 1));
    std::int64_t sum = 0;  // byte by byte through the whole file
    ASSERT_TRUE(f.Seek(0));
    for (int b = f.ReadByte(); b >= 0; b = f.ReadByte()) {
        sum += b;
    }
    std::int64_t want = 0;
    for (std::int64_t i = 0; i < kSize; ++i) {
        want += PatternAt(i);
    }
    EXPECT_EQ(sum, want);
}

// Find scans through the buffer: matches that cross the edge of a 32 KiB buffer, windows that
// end before a match, the end of the file. The oracle compares byte by byte.
TEST_F(ArchiveFileTest, FindsBytesAcrossBufferEdges) {
    const auto oracle = [](const std::array<std::uint8_t, 4>& needle, std::int64_t from,
                           std::int64_t to) -> std::int64_t {
        // A match must start before `to` and fit in the file, but may run past `to`. A negative
        // `from` counts as 0.
        for (std::int64_t p = std::max<std::int64_t>(from, 0); p < to && p + 4 <= kSize; ++p) {
            bool same = true;
            for (std::int64_t i = 0; i < 4; ++i) {
                same = same && PatternAt(p + i) == needle[static_cast<std::size_t>(i)];
            }
            if (same) {
                return p;
            }
        }
        return -1;
    };
    std::vector<std::uint8_t> bytes(kSize);
    for (std::int64_t i = 0; i < kSize; ++i) {
        bytes[static_cast<std::size_t>(i)] = PatternAt(i);
    }
    for (bool inMemory : {false, true}) {
        ArchiveFile f = inMemory ? ArchiveFile::FromBytes(bytes) : ArchiveFile{};
        if (!inMemory) {
            ASSERT_EQ(f.Open(path_.string()), 0);
        }
        for (std::int64_t at : {std::int64_t{0}, std::int64_t{32766}, std::int64_t{65534},
                                std::int64_t{70000}, kSize - 4}) {
            std::array<std::uint8_t, 4> needle{};
            for (std::size_t i = 0; i < needle.size(); ++i) {
                needle[i] = PatternAt(at + static_cast<std::int64_t>(i));
            }
            // The second window just admits a match at `at`, the third ends one start short of it,
            // and the last reaches past the end of the file.
            for (const auto& [from, to] :
                 {std::pair{std::int64_t{0}, kSize}, std::pair{at - 9, at + 1},
                  std::pair{at - 9, at}, std::pair{at, kSize + 100}}) {
                // An arbitrary position, which Find has to restore whether or not it finds
                // anything.
                ASSERT_TRUE(f.Seek(123));
                EXPECT_EQ(f.Find(needle, from, to), oracle(needle, from, to))
                    << (inMemory ? "memory " : "file ") << at << " in " << from << ".." << to;
                EXPECT_EQ(f.Position(), 123);
            }
        }
    }
}

// DOS codes: 2 is file not found, 3 path not found, 5 access denied, here for a directory.
TEST_F(ArchiveFileTest, OpenFailuresGiveDosErrors) {
    ArchiveFile f;
    EXPECT_EQ(f.Open(path_.string() + ".missing"), 2);
    EXPECT_EQ(f.Open(path_.string() + "/inside"), 3);  // a file used as a directory
    EXPECT_EQ(f.Open(path_.parent_path().string()), 5);
    EXPECT_FALSE(f.IsOpen());
}

}  // namespace
}  // namespace arc
