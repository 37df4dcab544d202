#include "walk_handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "walk_test_support.h"

namespace dos::walk {
namespace {

namespace fs = std::filesystem;

TEST(DescriptorPlan, ThreadsAndHandlesFitTheFreeDescriptors) {
    struct Case {
        std::size_t free;
        unsigned threads_asked;
        unsigned threads;
        std::size_t handles;
    };
    const Case cases[] = {
        {20000, 16, 16, 256},  // plenty: at most 256 handles
        {1021, 16, 16, 256},   // the default limit of 1,024
        {100, 16, 16, 64},     // 100 - 2 spare - 2 each for 17 threads that read
        {20, 16, 4, 8},        // 2 spare, 2 each of 5 threads that read, 8 for the set
        {13, 16, 2, 5},       {6, 16, 0, 2},
        {4, 16, 0, 2},  // too few: the set keeps the least it works with
        {1021, 0, 0, 256},
    };
    for (const Case& c : cases) {
        const DescriptorPlan plan = PlanDescriptors(c.free, c.threads_asked);
        EXPECT_EQ(plan.threads, c.threads) << c.free;
        EXPECT_EQ(plan.directory_handles, c.handles) << c.free;
    }
}

TEST(DescriptorPlan, FreeDescriptorsAreThoseBelowTheLimitNotOpen) {
    // A descriptor above the limit (left from a higher one) takes no place below it.
    const int high = fcntl(0, F_DUPFD_CLOEXEC, 900);
    ASSERT_GE(high, 900);
    std::size_t open_below = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        open_below += std::stoi(entry.path().filename().string()) < 100 ? 1 : 0;
    }
    --open_below;  // the iterator's own
    {
        const FileLimit limit(100);
        EXPECT_EQ(FreeDescriptors(), 100 - open_below);
        const int more = open("/dev/null", O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(FreeDescriptors(), 99 - open_below);
        close(more);
    }
    close(high);
}

class DirectoryHandlesTest : public ::testing::Test {
  protected:
    // The start directory, a, a/b and a/b/c, each known by device and inode; only the start
    // directory's handle open, pinned.
    void SetUp() override {
        root_ = MakeTestDirectory("handles");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ + "a/b/c");
        dirs_.resize(4);
        std::string path = root_;
        for (std::size_t i = 0; i < dirs_.size(); ++i) {
            HandledDirectory& dir = dirs_[i];
            dir.parent = i == 0 ? nullptr : &dirs_[i - 1];
            dir.name = i == 0 ? root_ : std::string(1, "?abc"[i]);
            path += i == 0 ? "" : dir.name + "/";
            Identify(dir, path);
        }
        handles_.Adopt(dirs_[0], open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        handles_.Pin(dirs_[0]);
    }
    void TearDown() override { RemoveTree(root_); }

    static void Identify(HandledDirectory& dir, const std::string& path) {
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        dir.known = true;
        dir.dev = st.st_dev;
        dir.ino = st.st_ino;
    }
    static bool SameDirectory(int fd, const HandledDirectory& dir) {
        struct stat st {};
        return fstat(fd, &st) == 0 && st.st_dev == dir.dev && st.st_ino == dir.ino;
    }

    std::string root_;
    std::vector<HandledDirectory> dirs_;
    DirectoryHandles handles_{3};
};

TEST_F(DirectoryHandlesTest, AGivenUpHandleIsOpenedAgainFromAbove) {
    HandledDirectory& c = dirs_[3];
    const Acquired got = handles_.Acquire(c);
    ASSERT_GE(got.fd, 0);
    EXPECT_TRUE(SameDirectory(got.fd, c));
    EXPECT_EQ(handles_.open(), 2u);  // the start directory and c: a and b were closed on the way
    handles_.Release(c);
    EXPECT_EQ(handles_.open(), 1u);  // no work ahead needs c
}

TEST_F(DirectoryHandlesTest, OnlySoManyAreKeptUnlessInUse) {
    for (std::size_t i = 1; i < dirs_.size(); ++i) {
        handles_.WorkAhead(dirs_[i]);  // kept open for work to come, while there is room
        ASSERT_GE(handles_.Acquire(dirs_[i]).fd, 0);
    }
    EXPECT_EQ(handles_.open(), 4u);  // all in use: more than the 3 of the set
    handles_.Release(dirs_[1]);
    EXPECT_EQ(dirs_[1].fd, -1);  // used longest ago
    handles_.Release(dirs_[2]);
    handles_.Release(dirs_[3]);
    EXPECT_EQ(handles_.open(), 3u);
    EXPECT_GE(dirs_[0].fd, 0);  // pinned
    EXPECT_GE(dirs_[3].fd, 0);
}

TEST_F(DirectoryHandlesTest, ADirectoryReplacedIsNotOpenedAgain) {
    fs::rename(root_ + "a/b", root_ + "a/old");
    fs::create_directories(root_ + "a/b/c");
    const Acquired got = handles_.Acquire(dirs_[3]);
    EXPECT_EQ(got.fd, -1);
    EXPECT_FALSE(got.no_descriptor);
}

TEST_F(DirectoryHandlesTest, WantOfDescriptorsIsToldApart) {
    handles_.WorkAhead(dirs_[1]);
    ASSERT_GE(handles_.Acquire(dirs_[1]).fd, 0);
    handles_.Release(dirs_[1]);  // open, unused
    {
        const HeldDescriptors all(0);
        const Acquired got = handles_.Acquire(dirs_[3]);
        EXPECT_EQ(got.fd, -1);
        EXPECT_TRUE(got.no_descriptor);
        EXPECT_EQ(handles_.CloseUnused(), 1u);  // a's; the pinned start directory stays
    }
    const Acquired got = handles_.Acquire(dirs_[3]);
    EXPECT_GE(got.fd, 0);
    handles_.Release(dirs_[3]);
}

TEST_F(DirectoryHandlesTest, ARetiredDirectoryClosesAndStaysClosed) {
    HandledDirectory& a = dirs_[1];
    handles_.WorkAhead(a);
    ASSERT_GE(handles_.Acquire(a).fd, 0);
    handles_.Retire(a);
    EXPECT_GE(a.fd, 0);  // still in use
    handles_.Release(a);
    EXPECT_EQ(a.fd, -1);
    const Acquired got = handles_.Acquire(a);
    EXPECT_EQ(got.fd, -1);
    EXPECT_FALSE(got.no_descriptor);
    handles_.Retire(dirs_[0]);
    EXPECT_EQ(handles_.open(), 0u);
}

}  // namespace
}  // namespace dos::walk
