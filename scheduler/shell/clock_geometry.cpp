/*
 * Turns a hand's position and radii into corner points, and those points into the pixels to fill.
 * HandGeometry looks the points up in the table; the caller then passes them to the span function
 * that fits the style and pen width. Wide lines and polygons test sample points inside a bounding
 * box, while thin lines step along their longer axis. The functions share no state, and the spans
 * they return are already clipped, so they can be painted as they are.
 */
#include "clock_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "hand_point_table.h"

namespace klw {

namespace {

// The sample point of pixel (x, y) is (x + kNudgeX, y + kNudgeY). The offsets are tiny and
// unequal, so no sample point lies on an edge between whole-numbered corners, and the point on
// an edge moves inside exactly for left and top edges.
constexpr double kNudgeX = 1.0 / 1024.0;
constexpr double kNudgeY = 1.0 / 131072.0;

int Wrap(int position) {
    return ((position % kPositionCount) + kPositionCount) % kPositionCount;
}

// Drops the sign, so callers read the direction from the original radius: -20 gives ring 17.
int ClampRing(int radius) {
    return std::min(std::abs(radius), kRingCount);
}

Point TablePoint(int ring, int position) {
    const HandPoint p = HandPointAt(ring, Wrap(position));
    return {p.x, p.y};
}

// Integer division truncates toward zero; this goes down instead, so -7 / 2 gives -4 rather than
// -3.
int FloorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Nearest whole number to a / n (n > 0), halves toward the smaller one.
int RoundHalfDown(int a, int n) {
    // 1 / 2 gives 0 and -1 / 2 gives -1, so a tie goes left or up whichever way the line runs.
    return FloorDiv(2 * a + n - 1, 2 * n);
}

class SpanCollector {
  public:
    SpanCollector(int clipWidth, int clipHeight) : width_(clipWidth), height_(clipHeight) {}

    void Add(int x, int y) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) {
            return;
        }
        // Only a pixel directly right of the last one extends its span. A line drawn leftwards
        // therefore gives one span per pixel, which is still correct, just longer.
        if (!spans_.empty() && spans_.back().y == y && spans_.back().x1 == x) {
            ++spans_.back().x1;
        } else {
            spans_.push_back({y, x, x + 1});
        }
    }
    std::vector<PixelSpan> Take() { return std::move(spans_); }

    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_;
    int height_;
    std::vector<PixelSpan> spans_;
};

// Visits every pixel of the box, clipped, row by row, and keeps those the test accepts.
template <typename Inside>
std::vector<PixelSpan> CollectInBox(double left, double top, double right, double bottom,
                                    int clipWidth, int clipHeight, Inside inside) {
    SpanCollector spans(clipWidth, clipHeight);
    // One pixel of margin on each side, so rounding of the box cannot lose an edge pixel; the
    // inside test decides in the end.
    const int y0 = std::max(0, static_cast<int>(std::floor(top)) - 1);
    const int y1 = std::min(clipHeight - 1, static_cast<int>(std::ceil(bottom)) + 1);
    const int x0 = std::max(0, static_cast<int>(std::floor(left)) - 1);
    const int x1 = std::min(clipWidth - 1, static_cast<int>(std::ceil(right)) + 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (inside(x + kNudgeX, y + kNudgeY)) {
                spans.Add(x, y);
            }
        }
    }
    return spans.Take();
}

}  // namespace

int HourPosition(int hour, int minute) {
    // 10:05 gives 50 + 55 / 60 = 50, and 10:06 gives 50 + 60 / 60 = 51. At 23:54 the sum is 55 + 5
    // = 60, which Wrap turns into 0.
    return Wrap(5 * (((hour % 12) + 12) % 12) + (minute * 5 + 30) / 60);
}

HandStyle StyleOf(std::uint16_t lineFlag, std::uint16_t triangleFlag) {
    // The line wins when both flags are set.
    if (lineFlag != 0) {
        return HandStyle::Line;
    }
    return triangleFlag != 0 ? HandStyle::Triangle : HandStyle::Hidden;
}

std::optional<HandShape> HandGeometry(int position, int start, int end, int thickness,
                                      HandStyle style, Point centre) {
    if (style == HandStyle::Hidden || end < 1) {
        return std::nullopt;
    }
    const int p = Wrap(position);
    const int e = ClampRing(end);
    const int s = ClampRing(start);
    HandShape shape;
    shape.style = style;
    shape.points[0] = TablePoint(e, p);  // the tip
    if (style == HandStyle::Line) {
        Point from{centre.x & 0xFF, centre.y & 0xFF};
        if (start > 0) {
            from = TablePoint(s, p);
        } else if (start < 0) {
            // A negative start lies on the opposite side: at position 10 with start -4 the line
            // begins on ring 4 at position 40 and runs across to the tip.
            from = TablePoint(s, p + 30);
        }
        // The tip goes last here, unlike in the triangle, so a thin line leaves out the tip's own
        // pixel.
        shape.points = {from, TablePoint(e, p), Point{}};
        shape.penWidth = thickness;
        return shape;
    }
    // For a triangle the thickness counts positions, not pixels: position 15 with thickness 3 puts
    // the base corners at 12 and 18.
    const int w = thickness;
    if (start > 0) {
        shape.points[1] = TablePoint(s, p - w);
        shape.points[2] = TablePoint(s, p + w);
    } else if (start < 0) {
        shape.points[1] = TablePoint(s, p + 30 - w);
        shape.points[2] = TablePoint(s, p + 30 + w);
    } else {
        // With start 0 the base lies opposite the tip, on the tip's own ring.
        shape.points[1] = TablePoint(e, p + 30 - w);
        shape.points[2] = TablePoint(e, p + 30 + w);
    }
    return shape;
}

std::vector<PixelSpan> ThinLineSpans(Point from, Point to, int clipWidth, int clipHeight) {
    SpanCollector spans(clipWidth, clipHeight);
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    // Equal end points give zero steps, so the division by steps is never reached.
    for (int i = 0; i < steps; ++i) {
        // From (0, 0) to (4, 2) this lights (0, 0), (1, 0), (2, 1) and (3, 1).
        spans.Add(from.x + RoundHalfDown(i * dx, steps), from.y + RoundHalfDown(i * dy, steps));
    }
    return spans.Take();
}

std::vector<PixelSpan> WideLineSpans(Point from, Point to, int width, int clipWidth,
                                     int clipHeight) {
    const double radius = width / 2.0;
    const double ax = from.x, ay = from.y;
    const double ex = to.x - ax, ey = to.y - ay;
    const double length2 = ex * ex + ey * ey;
    auto inside = [&](double qx, double qy) {
        // t is the nearest place on the segment, 0 at one end and 1 at the other. Clamping it
        // makes the ends round; a segment of no length becomes a disc.
        double t = length2 > 0 ? ((qx - ax) * ex + (qy - ay) * ey) / length2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double nx = qx - (ax + t * ex);
        const double ny = qy - (ay + t * ey);
        return nx * nx + ny * ny < radius * radius;
    };
    return CollectInBox(std::min(from.x, to.x) - radius, std::min(from.y, to.y) - radius,
                        std::max(from.x, to.x) + radius, std::max(from.y, to.y) + radius, clipWidth,
                        clipHeight, inside);
}

std::vector<PixelSpan> PolygonSpans(std::span<const Point> corners, int clipWidth, int clipHeight) {
    if (corners.size() < 3) {
        return {};
    }
    double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const Point& c : corners) {
        left = std::min<double>(left, c.x);
        right = std::max<double>(right, c.x);
        top = std::min<double>(top, c.y);
        bottom = std::max<double>(bottom, c.y);
    }
    auto inside = [&](double qx, double qy) {
        int winding = 0;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Point a = corners[i];
            const Point b = corners[(i + 1) % corners.size()];
            const double cross = (b.x - a.x) * (qy - a.y) - (qx - a.x) * (b.y - a.y);
            // Each edge includes its upper end and excludes its lower one, so a corner shared by
            // two edges is not counted twice and level edges do not count.
            if (a.y <= qy && b.y > qy && cross > 0) {
                ++winding;  // an upward crossing with the point on the edge's left
            } else if (a.y > qy && b.y <= qy && cross < 0) {
                --winding;
            }
        }
        // Nonzero in either direction, so the order of the corners does not matter.
        return winding != 0;
    };
    return CollectInBox(left, top, right, bottom, clipWidth, clipHeight, inside);
}

}  // namespace klw
