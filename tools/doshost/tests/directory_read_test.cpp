/*
 * These tests read one directory at a time, either by path with ReadStartDirectory or through its
 * parent's handle with ReadSubdirectory, and check how the files found are grouped into work.
 * CostByName stands in for the real work: it takes a file's cost from the digits in its name, so
 * the expected batches can be added up by hand. Each DirectoryRead carries an open descriptor that
 * the test must close.
 */
#include "directory_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "walk_test_support.h"

namespace dos::walk {
namespace {

namespace fs = std::filesystem;

class DirectoryReadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = MakeTestDirectory("dirread");
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override { RemoveTree(root_); }
    void Files(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            fs::create_directories(fs::path(root_ + name).parent_path());
            std::ofstream(root_ + name) << name;
        }
    }
    std::string root_;
};

// Wants the files named "x-n" but those ending in ".t"; such a file costs n.
class CostByName : public FileWork {
  public:
    // The directory is recorded before the name is looked at, so files of no interest count as
    // calls too. "a-40" gives 40; "c.t" has no dash and gives 0, which keeps it out of the
    // batches.
    unsigned Interest(std::string_view dir, std::string_view name) override {
        dirs.emplace_back(dir);
        const std::size_t dash = name.find('-');
        unsigned cost = 0;
        if (dash != std::string_view::npos && !name.ends_with(".t")) {
            std::from_chars(name.data() + dash + 1, name.data() + name.size(), cost);
        }
        return cost;
    }
    unsigned Cost(unsigned interest) const override { return interest; }
    // The tests only plan batches and read no file contents, so no reader is needed.
    std::unique_ptr<FileReader> NewReader() override { return nullptr; }
    std::vector<std::string> dirs;
};

// Reduces the batches to their file numbers, which are positions in the listing, so they compare
// as plain vectors.
std::vector<std::vector<std::uint32_t>> Batches(const DirectoryRead& read) {
    std::vector<std::vector<std::uint32_t>> batches;
    for (const FileBatch& batch : read.batches) {
        batches.push_back(batch.files);
    }
    return batches;
}

TEST_F(DirectoryReadTest, FilesOfInterestInBatchesSubdirectoriesApart) {
    Files({"a-40", "b-30", "c.t", "d-100", "e-1", "f-2", "s/x-1"});
    CostByName work;
    const MountTable mounts = MountTable::Current();
    const DirectoryRead read = ReadStartDirectory(root_, ReadSettings{work, mounts, true});
    ASSERT_TRUE(read.searchable());
    ASSERT_EQ(read.listing->size(), 7u);
    // a-40 | b-30 (a batch holds 64) | d-100 (alone, it costs more) | e-1 f-2; s is a subdirectory.
    const std::vector<std::vector<std::uint32_t>> batches = {{0}, {1}, {3}, {4, 5}};
    EXPECT_EQ(Batches(read), batches);
    EXPECT_EQ(read.subdirs, std::vector<std::uint32_t>{6});
    // work runs parallel to the listing: entry 2 is "c.t", and entry 5, "f-2", is the second file
    // of the fourth batch, hence batch 3 and slot 1.
    EXPECT_EQ(read.work[2].interest, 0u);
    EXPECT_EQ(read.work[5].batch, 3u);
    EXPECT_EQ(read.work[5].slot, 1u);
    // Six calls for seven entries: the subdirectory is never offered to the work.
    EXPECT_EQ(work.dirs, std::vector<std::string>(6, root_));
    EXPECT_EQ(read.path, root_);
    close(read.fd);

    const DirectoryRead flat = ReadStartDirectory(root_, ReadSettings{work, mounts, false});
    EXPECT_TRUE(flat.subdirs.empty());
    close(flat.fd);
}

TEST_F(DirectoryReadTest, ASubdirectoryByItsParentsHandle) {
    Files({"s/x-1"});
    CostByName work;
    const MountTable mounts = MountTable::Current();
    const ReadSettings settings{work, mounts, true};
    const int parent = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    ASSERT_EQ(fstat(parent, &st), 0);
    // "shown/" is only the text put before the name in the reported path; the directory itself is
    // found as "s" under the parent's handle, so the two need not agree.
    const DirectoryRead read = ReadSubdirectory(parent, st.st_dev, "shown/", "s", settings);
    EXPECT_TRUE(read.searchable());
    EXPECT_EQ(read.path, "shown/s/");
    EXPECT_EQ(work.dirs, std::vector<std::string>{"shown/s/"});
    ASSERT_EQ(stat((root_ + "s").c_str(), &st), 0);
    EXPECT_EQ(read.dev, st.st_dev);
    EXPECT_EQ(read.ino, st.st_ino);
    close(read.fd);

    const DirectoryRead missing = ReadSubdirectory(parent, st.st_dev, "", "none", settings);
    EXPECT_FALSE(missing.searchable());
    // A missing directory is a lasting failure, kept apart from a shortage of descriptors, after
    // which another try can succeed.
    EXPECT_FALSE(missing.no_descriptor);
    {
        // Not "cannot be searched": it may be read once descriptors are free again.
        const HeldDescriptors all(0);
        // The parent was opened before the descriptors were used up, so it is the opening of "s"
        // that fails here.
        const DirectoryRead later = ReadSubdirectory(parent, st.st_dev, "", "s", settings);
        EXPECT_FALSE(later.searchable());
        EXPECT_TRUE(later.no_descriptor);
    }
    close(parent);
}

TEST_F(DirectoryReadTest, NoVirtualFileSystemFromAnotherOne) {
    CostByName work;
    const MountTable mounts = MountTable::Current();
    const ReadSettings settings{work, mounts, false};
    const int root = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    ASSERT_EQ(fstat(root, &st), 0);
    // The device passed in is that of "/", and /proc lies on a different one; that is how the
    // crossing can be noticed.
    const DirectoryRead proc = ReadSubdirectory(root, st.st_dev, "/", "proc", settings);
    EXPECT_FALSE(proc.searchable());
    EXPECT_FALSE(proc.no_descriptor);
    // A directory that is refused may still come back with an open descriptor, so this looks at fd
    // and not at searchable().
    if (proc.fd >= 0) {
        close(proc.fd);
    }
    close(root);
    const DirectoryRead start = ReadStartDirectory("/proc/", settings);
    EXPECT_TRUE(start.searchable());  // a walk that starts on one stays on it
    close(start.fd);
}

}  // namespace
}  // namespace dos::walk
