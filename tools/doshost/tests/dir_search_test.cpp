#include "dir_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dos {
namespace {

namespace fs = std::filesystem;

class DirSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dirsearch.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern + "/";
    }
    void TearDown() override { fs::remove_all(root_); }

    void MakeFile(const std::string& name, const std::string& content = "") {
        std::ofstream(root_ + name, std::ios::binary) << content;
    }

    // Names and kinds as the search reports them, "/" marking directories.
    std::vector<std::string> Listing(const std::string& dir) {
        std::vector<std::string> names;
        DirSearch search(dir);
        DirEntry entry;
        while (search.Next(entry)) {
            names.push_back(entry.name + (entry.directory ? "/" : ""));
        }
        return names;
    }

    std::string root_;
};

TEST_F(DirSearchTest, ReportsFilesAndDirectoriesInByteOrder) {
    for (const char* name : {"b", "B", "a.zip", "\xC3\xA4", "_x", "-", "\xFF", ".hidden"}) {
        MakeFile(name);
    }
    fs::create_directory(root_ + "Sub");
    const std::vector<std::string> expected = {"-",     ".hidden", "B",        "Sub/", "_x",
                                               "a.zip", "b",       "\xC3\xA4", "\xFF"};
    EXPECT_EQ(Listing(root_), expected);
}

TEST_F(DirSearchTest, PassesOverLinksToDirectoriesAndSpecialFiles) {
    MakeFile("target.txt", "12345");
    fs::create_directory(root_ + "dir");
    fs::create_directory_symlink(root_ + "dir", root_ + "dir-link");
    fs::create_directory_symlink(root_, root_ + "dir/loop");
    fs::create_symlink(root_ + "target.txt", root_ + "file-link");
    fs::create_symlink(root_ + "missing", root_ + "dangling");
    ASSERT_EQ(mkfifo((root_ + "fifo").c_str(), 0600), 0);
    const std::vector<std::string> expected = {"dir/", "file-link", "target.txt"};
    EXPECT_EQ(Listing(root_), expected);
    EXPECT_TRUE(Listing(root_ + "dir/").empty());
}

TEST_F(DirSearchTest, CurrentDirectoryWhenEmpty) {
    MakeFile("only");
    const fs::path previous = fs::current_path();
    fs::current_path(root_);
    const std::vector<std::string> names = Listing("");
    fs::current_path(previous);
    EXPECT_EQ(names, std::vector<std::string>{"only"});
}

TEST_F(DirSearchTest, MissingDirectoryHasNoEntries) {
    DirSearch search(root_ + "nowhere/");
    DirEntry entry;
    EXPECT_FALSE(search.ok());
    EXPECT_FALSE(search.Next(entry));
}

TEST(DirSearchRoot, LeavesOutVirtualFileSystems) {
    const std::vector<std::string> pruned = {"dev/", "proc/", "run/", "sys/"};
    DirSearch search("/");
    DirEntry entry;
    bool saw_etc = false;
    while (search.Next(entry)) {
        const std::string shown = entry.name + (entry.directory ? "/" : "");
        EXPECT_EQ(std::count(pruned.begin(), pruned.end(), shown), 0) << shown;
        saw_etc = saw_etc || shown == "etc/";
    }
    EXPECT_TRUE(saw_etc);
}

TEST_F(DirSearchTest, FileDetailsOfAFile) {
    MakeFile("f", std::string(1234, 'x'));
    const auto details = ReadFileDetails(root_ + "f");
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->size, 1234u);
    EXPECT_FALSE(ReadFileDetails(root_ + "none").has_value());
}

}  // namespace
}  // namespace dos
