/*
 * Checks the lookup that turns a ring and a position, in steps of six degrees, into a grid point
 * around the centre (17, 17). Literal points pin chosen rings, formulas pin the axes, and the
 * remaining positions are recomputed from sine and cosine. Positions at multiples of five stay out
 * of that recomputation, because a product there can be whole or half and a tiny library error
 * could change the cut.
 */
#include "hand_point_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace klw {
namespace {

// One expected point for the positions first to last of a ring, both ends included.
struct Row {
    int ring;
    int first;
    int last;
    HandPoint point;
};

TEST(HandPointTable, TellingRows) {
    const Row rows[] = {
        {2, 0, 4, {17, 16}},    {2, 5, 10, {18, 16}},   {2, 11, 20, {18, 17}},
        {2, 21, 25, {18, 18}},  {2, 26, 35, {17, 18}},  {2, 36, 40, {16, 18}},
        {2, 41, 49, {16, 17}},  {2, 50, 55, {16, 16}},  {2, 56, 59, {17, 16}},
        {1, 0, 59, {17, 17}},   {5, 30, 30, {17, 21}},  {13, 0, 0, {17, 5}},
        {13, 27, 27, {21, 29}}, {13, 33, 33, {13, 29}}, {5, 58, 58, {16, 13}},
        {5, 4, 4, {19, 13}},
    };
    for (const Row& row : rows) {
        for (int p = row.first; p <= row.last; ++p) {
            EXPECT_EQ(HandPointAt(row.ring, p), row.point) << "ring " << row.ring << " pos " << p;
        }
    }
    const HandPoint ring17[16] = {{17, 1},  {18, 1},  {20, 1},  {22, 1}, {23, 2}, {25, 3},
                                  {26, 4},  {28, 5},  {29, 6},  {30, 8}, {31, 9}, {32, 11},
                                  {33, 12}, {33, 14}, {33, 16}, {33, 17}};
    for (int p = 0; p < 16; ++p) {
        EXPECT_EQ(HandPointAt(17, p), ring17[p]) << "pos " << p;
    }
}

TEST(HandPointTable, AxesAndEvenRingExceptions) {
    for (int r = 1; r <= kRingCount; ++r) {
        // On the axes the hand reaches r - 1 from the centre: ring 17 gives y = 18 - 17 = 1, where
        // 17 - r would give 0 and leave the grid.
        EXPECT_EQ(HandPointAt(r, 0), (HandPoint{17, static_cast<std::uint8_t>(18 - r)}));
        EXPECT_EQ(HandPointAt(r, 15), (HandPoint{static_cast<std::uint8_t>(16 + r), 17}));
        EXPECT_EQ(HandPointAt(r, 30), (HandPoint{17, static_cast<std::uint8_t>(16 + r)}));
        EXPECT_EQ(HandPointAt(r, 45), (HandPoint{static_cast<std::uint8_t>(18 - r), 17}));
    }
    // Ring 16: 120 degrees would give y = 17 + 8, 210 degrees x = 17 - 8.
    EXPECT_EQ(HandPointAt(16, 20).y, 24);
    EXPECT_EQ(HandPointAt(16, 35).x, 10);
    // Odd rings follow the rule: 15 * cos 120 = -7.5 cuts to -7.
    EXPECT_EQ(HandPointAt(15, 20).y, 24);
    EXPECT_EQ(HandPointAt(15, 35).x, 10);
    // Whole products stay whole: 2 * sin 30 = 1, 4 * cos 60 = 2.
    EXPECT_EQ(HandPointAt(2, 5).x, 18);
    EXPECT_EQ(HandPointAt(4, 10).y, 15);
}

// Every other point against the long double library: where the product is no whole or half
// number, it is cut toward zero.
TEST(HandPointTable, OtherPointsCutTheExactProduct) {
    for (int r = 1; r <= kRingCount; ++r) {
        for (int p = 0; p < kPositionCount; ++p) {
            if (p % 5 == 0) {
                continue;
            }
            const long double theta = 6.0L * p * 3.14159265358979323846264338327950288L / 180.0L;
            // Ring 13, position 27 is 162 degrees: 13 * sin = 4.02 cuts to 4 and 13 * cos = -12.36
            // to -12, so the point is (21, 29); y is subtracted because it grows downwards.
            const int x = 17 + static_cast<int>(std::trunc(r * std::sin(theta)));
            const int y = 17 - static_cast<int>(std::trunc(r * std::cos(theta)));
            EXPECT_EQ(HandPointAt(r, p),
                      (HandPoint{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)}))
                << "ring " << r << " pos " << p;
        }
    }
    for (const auto& ring : HandPointTable) {
        for (const HandPoint& point : ring) {
            EXPECT_GE(point.x, 1);
            EXPECT_LE(point.x, 33);
            EXPECT_GE(point.y, 1);
            EXPECT_LE(point.y, 33);
        }
    }
    static_assert(sizeof(HandPointTable) == 2040);
    // Position 87 has to wrap round to 27, and the lookup must stay usable at compile time.
    static_assert(HandPointAt(13, 60 + 27) == HandPoint{21, 29});
}

}  // namespace
}  // namespace klw
