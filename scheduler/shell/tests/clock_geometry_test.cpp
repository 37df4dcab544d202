#include "clock_geometry.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace klw {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

PixelSet Pixels(const std::vector<PixelSpan>& spans) {
    PixelSet pixels;
    for (const PixelSpan& span : spans) {
        for (int x = span.x0; x < span.x1; ++x) {
            pixels.insert({x, span.y});
        }
    }
    return pixels;
}

PixelSet Column(int x, int y0, int y1) {
    PixelSet pixels;
    for (int y = y0; y <= y1; ++y) {
        pixels.insert({x, y});
    }
    return pixels;
}

constexpr Point kCentre{17, 17};

TEST(ClockGeometry, HourPositionRoundsHalvesUp) {
    struct {
        int hour, minute, position;
    } const cases[] = {
        {0, 0, 0},   {3, 5, 15},  {3, 6, 16},  {11, 54, 0}, {23, 59, 0},
        {12, 30, 3}, {12, 29, 2}, {6, 17, 31}, {6, 18, 32}, {13, 0, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HourPosition(c.hour, c.minute), c.position) << c.hour << ":" << c.minute;
    }
}

TEST(ClockGeometry, HandShapesFromTheTable) {
    // The default hour hand at twelve: from [5][30] to [13][0].
    EXPECT_EQ(HandGeometry(0, -5, 13, 1, HandStyle::Line, kCentre),
              (HandShape{HandStyle::Line, {Point{17, 21}, Point{17, 5}, Point{}}, 1}));
    // Start 0: the line starts at the centre.
    EXPECT_EQ(HandGeometry(15, 0, 17, 2, HandStyle::Line, kCentre)->points[0], (Point{17, 17}));
    // Start 5 on the same side.
    EXPECT_EQ(HandGeometry(15, 5, 17, 1, HandStyle::Line, kCentre)->points[0], (Point{21, 17}));

    struct {
        int position, start, end, width;
        Point tip, base1, base2;
    } const triangles[] = {
        {0, 0, 13, 3, {17, 5}, {21, 29}, {13, 29}},   // base behind the centre on the tip's ring
        {1, 5, 13, 3, {18, 5}, {16, 13}, {19, 13}},   // base across the hand on ring 5
        {0, -5, 13, 3, {17, 5}, {18, 21}, {16, 21}},  // base behind the centre on ring 5
        {59, 5, 17, 2, {16, 1}, {16, 13}, {17, 13}},  // positions wrap: [5][57], [5][1]
    };
    for (const auto& t : triangles) {
        const auto shape =
            HandGeometry(t.position, t.start, t.end, t.width, HandStyle::Triangle, kCentre);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->points[0], t.tip);
        EXPECT_EQ(shape->points[1], t.base1);
        EXPECT_EQ(shape->points[2], t.base2);
    }
    EXPECT_FALSE(HandGeometry(0, -5, 17, 1, HandStyle::Hidden, kCentre));
}

TEST(ClockGeometry, RadiiOutsideTheTable) {
    const auto reference = HandGeometry(7, -17, 17, 1, HandStyle::Line, kCentre);
    EXPECT_EQ(HandGeometry(7, -40, 40, 1, HandStyle::Line, kCentre), reference);
    EXPECT_EQ(HandGeometry(7, -32768, 32767, 1, HandStyle::Line, kCentre), reference);
    EXPECT_EQ(HandGeometry(7, 99, 17, 3, HandStyle::Triangle, kCentre),
              HandGeometry(7, 17, 17, 3, HandStyle::Triangle, kCentre));
    for (const int end : {0, -1, -17, -32768}) {
        EXPECT_FALSE(HandGeometry(7, -5, end, 1, HandStyle::Line, kCentre)) << end;
        EXPECT_FALSE(HandGeometry(7, -5, end, 1, HandStyle::Triangle, kCentre)) << end;
    }
    // Triangle half-widths of any size wrap around the ring.
    EXPECT_EQ(HandGeometry(0, 5, 13, 61, HandStyle::Triangle, kCentre),
              HandGeometry(0, 5, 13, 1, HandStyle::Triangle, kCentre));
    EXPECT_EQ(HandGeometry(0, 5, 13, -1, HandStyle::Triangle, kCentre),
              HandGeometry(0, 5, 13, 59, HandStyle::Triangle, kCentre));
}

TEST(ClockGeometry, ThinLinesLeaveOutTheirEndPoint) {
    EXPECT_EQ(Pixels(ThinLineSpans({17, 21}, {17, 5}, 36, 36)), Column(17, 6, 21));
    EXPECT_EQ(Pixels(ThinLineSpans({17, 5}, {17, 21}, 36, 36)), Column(17, 5, 20));
    EXPECT_TRUE(ThinLineSpans({17, 17}, {17, 17}, 36, 36).empty());
    // Halfway between two pixels the smaller coordinate wins, in both directions.
    EXPECT_EQ(Pixels(ThinLineSpans({0, 0}, {2, 1}, 36, 36)), (PixelSet{{0, 0}, {1, 0}}));
    EXPECT_EQ(Pixels(ThinLineSpans({2, 1}, {0, 0}, 36, 36)), (PixelSet{{2, 1}, {1, 0}}));
    EXPECT_EQ(Pixels(ThinLineSpans({17, 21}, {20, 1}, 36, 36)).count({18, 11}), 1u);
    // Clipped to the image.
    EXPECT_EQ(Pixels(ThinLineSpans({1, 1}, {-3, 1}, 36, 36)), (PixelSet{{1, 1}, {0, 1}}));
}

TEST(ClockGeometry, WidePensHaveRoundEndsAndTheirWidth) {
    PixelSet expected;
    for (int x = 16; x <= 18; ++x) {
        const PixelSet column = Column(x, 4, 22);
        expected.insert(column.begin(), column.end());
    }
    EXPECT_EQ(Pixels(WideLineSpans({17, 21}, {17, 5}, 3, 36, 36)), expected);
    // A horizontal pen of width 2 covers two rows.
    const PixelSet wide = Pixels(WideLineSpans({5, 10}, {9, 10}, 2, 36, 36));
    EXPECT_EQ(wide.count({7, 9}), 1u);
    EXPECT_EQ(wide.count({7, 10}), 1u);
    EXPECT_EQ(wide.count({7, 8}), 0u);
    EXPECT_EQ(wide.count({7, 11}), 0u);
}

TEST(ClockGeometry, TrianglesFillLeftAndTopEdgesOnly) {
    const Point corners[] = {{17, 5}, {21, 29}, {13, 29}};
    const PixelSet pixels = Pixels(PolygonSpans(corners, 36, 36));
    struct {
        int y, x0, x1;  // the row's filled pixels x0..x1
    } const rows[] = {{6, 17, 17}, {17, 15, 18}, {28, 14, 20}};
    for (const auto& row : rows) {
        for (int x = 10; x <= 24; ++x) {
            EXPECT_EQ(pixels.count({x, row.y}), (x >= row.x0 && x <= row.x1) ? 1u : 0u)
                << x << "," << row.y;
        }
    }
    EXPECT_EQ(pixels.count({17, 5}), 0u);   // the apex lies on the right edge too
    EXPECT_EQ(pixels.count({17, 29}), 0u);  // the bottom edge is left out
    EXPECT_EQ(pixels.count({13, 29}), 0u);

    // A square: top and left edges in, bottom and right out, whichever way it winds.
    const Point square[] = {{2, 2}, {5, 2}, {5, 5}, {2, 5}};
    const Point reversed[] = {{2, 2}, {2, 5}, {5, 5}, {5, 2}};
    PixelSet inner;
    for (int x = 2; x <= 4; ++x) {
        const PixelSet column = Column(x, 2, 4);
        inner.insert(column.begin(), column.end());
    }
    EXPECT_EQ(Pixels(PolygonSpans(square, 36, 36)), inner);
    EXPECT_EQ(Pixels(PolygonSpans(reversed, 36, 36)), inner);

    // Collinear corners enclose nothing.
    const Point flat[] = {{17, 17}, {17, 5}, {17, 29}};
    EXPECT_TRUE(PolygonSpans(flat, 36, 36).empty());
}

}  // namespace
}  // namespace klw
