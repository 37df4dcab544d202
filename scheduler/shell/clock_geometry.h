#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace klw {

// The clock's geometry without any drawing library: hand positions, the shape of a hand from
// the point table, and the pixels that the original platform's line, wide pen and polygon fill
// cover. A pixel (x, y) is addressed by whole coordinates as the window's device context does.

struct Point {
    int x = 0;
    int y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

// Pixels x0 <= x < x1 of row y.
struct PixelSpan {
    int y = 0;
    int x0 = 0;
    int x1 = 0;

    friend bool operator==(const PixelSpan&, const PixelSpan&) = default;
};

// (5 * (hour mod 12) + round(minute * 5 / 60)) mod 60 with halves rounded up: the hour hand moves
// on at minutes 6, 18, 30, 42 and 54.
int HourPosition(int hour, int minute);

enum class HandStyle : std::uint8_t { Line = 0, Triangle = 1, Hidden = 2 };

HandStyle StyleOf(std::uint16_t lineFlag, std::uint16_t triangleFlag);

// What a hand draws: a line from points[0] to points[1] with a pen width, or a filled triangle
// with the corners tip, base point 1, base point 2.
struct HandShape {
    HandStyle style = HandStyle::Hidden;
    std::array<Point, 3> points{};
    int penWidth = 1;

    friend bool operator==(const HandShape&, const HandShape&) = default;
};

// The shape of a hand at a position (taken modulo 60). The point table has rings 1..17 only:
// a radius beyond 17 in magnitude is taken as 17 (its sign kept), as the settings dialog shows
// it; an end radius below 1 names no ring for the tip, so the hand is left out (nothing).
// A start radius of 0 starts a line at the centre point, whose low 8 bits are used.
std::optional<HandShape> HandGeometry(int position, int start, int end, int thickness,
                                      HandStyle style, Point centre);

// A one-pixel line as the platform draws it (its "diamond" rule for whole-numbered end points):
// every pixel from `from` up to, but not including, `to`, one per step along the longer axis;
// where the line passes exactly halfway between two pixels, the left or the upper one is lit.
// A line to its own start draws nothing.
std::vector<PixelSpan> ThinLineSpans(Point from, Point to, int clipWidth, int clipHeight);

// A pen wider than one pixel: the segment with round ends, width pixels across, both end points
// included; pixels are chosen by the fill rule of PolygonSpans.
std::vector<PixelSpan> WideLineSpans(Point from, Point to, int width, int clipWidth,
                                     int clipHeight);

// A polygon filled with the winding rule as the platform fills regions: a pixel is filled when
// its point lies inside; points on left and top edges count as inside, points on right and
// bottom edges as outside, so shapes that share an edge share no pixel.
std::vector<PixelSpan> PolygonSpans(std::span<const Point> corners, int clipWidth, int clipHeight);

}  // namespace klw
