/*
 * Each test builds a small tree under a fresh scratch directory, then lists it by opening a handle
 * with OpenDirectory and giving that handle to a DirSearch. Listing flattens the result to strings
 * in the search's own order, so one vector comparison checks names, kinds and sorting together.
 * The handle stays with the test code, which closes it itself. Paths are joined by plain
 * concatenation, so root_ has to end in a slash.
 */
#include "dir_search.h"

#include "walk_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
        root_ = MakeTestDirectory("dirsearch");
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override { RemoveTree(root_); }

    void MakeFile(const std::string& name, const std::string& content = "") {
        std::ofstream(root_ + name, std::ios::binary) << content;
    }

    // Names and kinds as the search reports them, "/" marking directories.
    static std::vector<std::string> Listing(const std::string& dir) {
        std::vector<std::string> names;
        const int fd = OpenDirectory(dir);
        DirSearch search(fd);
        for (std::size_t i = 0; i < search.size(); ++i) {
            names.push_back(std::string(search.name(i)) + (search.directory(i) ? "/" : ""));
        }
        // A directory that could not be opened gives -1; the search is then empty, and there is
        // nothing to close.
        if (fd >= 0) {
            close(fd);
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
    // Bytes compare as unsigned: "B" (0x42) and "Sub" (0x53) come before "_x" (0x5F) and "a.zip"
    // (0x61), while 0xC3 and 0xFF come last. With signed chars those two would lead the list.
    const std::vector<std::string> expected = {"-",     ".hidden", "B",        "Sub/", "_x",
                                               "a.zip", "b",       "\xC3\xA4", "\xFF"};
    EXPECT_EQ(Listing(root_), expected);
}

TEST_F(DirSearchTest, PassesOverLinksToDirectoriesAndSpecialFiles) {
    MakeFile("target.txt", "12345");
    fs::create_directory(root_ + "dir");
    fs::create_directory_symlink(root_ + "dir", root_ + "dir-link");
    // This link points back at its own ancestor, so a search that followed it would never reach an
    // end.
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
    // The working directory belongs to the whole process, so it is put back before the check and
    // before TearDown removes the tree.
    fs::current_path(previous);
    EXPECT_EQ(names, std::vector<std::string>{"only"});
}

TEST_F(DirSearchTest, MissingDirectoryHasNoEntries) {
    EXPECT_EQ(OpenDirectory(root_ + "nowhere/"), -1);
    DirSearch search(-1);
    EXPECT_FALSE(search.ok());
    EXPECT_EQ(search.size(), 0u);
}

TEST_F(DirSearchTest, OpensPathsLongerThanTheSystemTakesAtOnce) {
    // The system takes no such path in one piece: the tree is made through handles.
    const std::string name(200, 'd');
    int fd = OpenDirectory(root_);
    std::string deep = root_;
    // Each level adds 201 bytes, so the finished path is well over PATH_MAX.
    while (deep.size() <= PATH_MAX + 1000) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0700), 0);
        // The child is opened relative to its parent, so the parent's handle may be closed only
        // afterwards.
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
        deep += name + "/";
    }
    close(openat(fd, "bottom", O_CREAT | O_WRONLY, 0600));
    close(fd);
    EXPECT_EQ(Listing(deep), std::vector<std::string>{"bottom"});
    EXPECT_EQ(Listing(deep.substr(0, deep.size() - 1)), std::vector<std::string>{"bottom"});
    EXPECT_TRUE(Listing(deep + "none/").empty());
}

TEST_F(DirSearchTest, FileDetailsOfAFileAndOfALinkToOne) {
    MakeFile("f", std::string(1234, 'x'));
    fs::create_symlink(root_ + "f", root_ + "link");
    const int dir = OpenDirectory(root_);
    for (const char* name : {"f", "link"}) {
        const auto details = ReadFileDetails(dir, name);
        ASSERT_TRUE(details.has_value()) << name;
        // For the link, 1234 is the size of its target, not the length of the path stored in the
        // link.
        EXPECT_EQ(details->size, 1234u) << name;
    }
    EXPECT_FALSE(ReadFileDetails(dir, "none").has_value());
    close(dir);
}

}  // namespace
}  // namespace dos
