/*
 * Checks the limits on reading ahead: how many jobs and entries may be outstanding, and how many
 * threads are started when file descriptors are scarce.
 */
#include "read_ahead.h"

#include <gtest/gtest.h>

#include <string>

#include "walk_test_support.h"

namespace dos::walk {
namespace {

TEST(AheadBound, RoomUntilEitherBoundThenAgainAtHalf) {
    AheadBound bound(4, 100);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(bound.Room());
        bound.Begin();
    }
    EXPECT_FALSE(bound.Room());  // 4 jobs
    EXPECT_FALSE(bound.End(0));  // 3 of 4: not yet worth waking the threads
    EXPECT_TRUE(bound.Room());
    EXPECT_TRUE(bound.End(0));  // 2 of 4
    bound.AddEntries(100);
    EXPECT_FALSE(bound.Room());  // 100 entries
    bound.Begin();
    // Two of 4 jobs are left, which is half, but 60 entries are more than half of 100: both counts
    // must have fallen before End returns true.
    EXPECT_FALSE(bound.End(40));  // 60 of 100
    EXPECT_TRUE(bound.Room());
}

class WantsNothing : public FileWork {
  public:
    unsigned Interest(std::string_view, std::string_view) override { return 0; }
    std::unique_ptr<FileReader> NewReader() override { return nullptr; }
};

TEST(ReadAhead, FewerThreadsWhenDescriptorsAreFew) {
    WantsNothing work;
    {
        const ReadAhead plenty("", work, WalkOptions{true, 16});
        EXPECT_EQ(plenty.threads(), 16u);
    }
    const FileLimit limit(1024);
    // Leaves 20 descriptors free below the limit, too few for the 16 threads asked for.
    const HeldDescriptors held(20);
    const ReadAhead few("", work, WalkOptions{true, 16});
    EXPECT_EQ(few.threads(), 4u);
}

}  // namespace
}  // namespace dos::walk
