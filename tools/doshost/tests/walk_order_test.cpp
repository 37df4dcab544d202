#include "walk_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace dos::walk {
namespace {

TEST(WalkOrder, PlacesCompareAsTheWalkComesToThem) {
    // The start directory; a at its entry 2, with c at a's entry 1; b at the start's entry 5.
    const DirectoryPlace start;
    const DirectoryPlace a{&start, 2, 1};
    const DirectoryPlace c{&a, 1, 2};
    const DirectoryPlace b{&start, 5, 1};
    const std::vector<WalkPlace> in_order = {
        {nullptr, 0},                                                  // the start directory's read
        {&start, 0},  {&start, 2},                                     // a's entry
        {&a, 0},      {&a, 1},                                         // c's entry
        {&c, 0},      {&c, 9},     {&a, 3}, {&start, 3}, {&start, 5},  // b's entry
        {&b, 0},      {&start, 6},
    };
    for (std::size_t i = 0; i < in_order.size(); ++i) {
        EXPECT_FALSE(ComesBefore(in_order[i], in_order[i])) << i;
        for (std::size_t j = i + 1; j < in_order.size(); ++j) {
            EXPECT_TRUE(ComesBefore(in_order[i], in_order[j])) << i << " before " << j;
            EXPECT_FALSE(ComesBefore(in_order[j], in_order[i])) << j << " after " << i;
        }
    }
}

TEST(WalkOrder, ADirectoryStandsAtItsEntryInTheParent) {
    const DirectoryPlace start;
    const DirectoryPlace a{&start, 7, 1};
    EXPECT_EQ(EntryOf(a).dir, &start);
    EXPECT_EQ(EntryOf(a).index, 7u);
    EXPECT_EQ(EntryOf(start).dir, nullptr);
}

}  // namespace
}  // namespace dos::walk
