#pragma once

#include <array>
#include <cstdint>

namespace klw {

// The end points of the clock's hands: 17 rings of 60 positions around the fixed centre (17, 17)
// of the 36 x 36 icon, position 0 at twelve o'clock, counted clockwise in steps of 6 degrees.
struct HandPoint {
    std::uint8_t x = 0;
    std::uint8_t y = 0;

    friend bool operator==(const HandPoint&, const HandPoint&) = default;
};

inline constexpr int kRingCount = 17;
inline constexpr int kPositionCount = 60;
inline constexpr int kTableCentre = 17;

using HandPointRings = std::array<std::array<HandPoint, kPositionCount>, kRingCount>;

namespace detail {

// sin(6k degrees) for k = 0..15 by its Taylor series: exact enough that no product with a ring
// radius lands on the wrong side of a whole number (the nearest such product is 0.005 away).
constexpr double SinOfSteps(int k) {
    constexpr double kPi = 3.14159265358979323846;
    const double x = k * kPi / 30.0;
    double term = x;
    double sum = x;
    for (int n = 1; n < 20; ++n) {
        term *= -x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// trunc(r * sin(6p degrees)), cut toward zero. Where the product is a whole or half number
// (sin 0, 1/2 or 1), it is computed in whole numbers, so 2 * sin 30 is exactly 1.
constexpr int TruncatedSine(int r, int p) {
    p %= kPositionCount;
    const int sign = p < 30 ? 1 : -1;
    const int q = p % 30;
    const int k = q <= 15 ? q : 30 - q;  // the angle folded into 0..90 degrees
    if (k == 0) {
        return 0;
    }
    if (k == 15) {
        return sign * r;
    }
    if (k == 5) {
        return sign * (r / 2);
    }
    return static_cast<int>(sign * r * SinOfSteps(k));
}

constexpr HandPoint RingPoint(int r, int p) {
    int x = kTableCentre + TruncatedSine(r, p);
    int y = kTableCentre - TruncatedSine(r, p + 15);  // cos t = sin(t + 90 degrees)
    // On the four axes a ring reaches one pixel less far.
    switch (p) {
        case 0:
            y = kTableCentre - (r - 1);
            break;
        case 15:
            x = kTableCentre + (r - 1);
            break;
        case 30:
            y = kTableCentre + (r - 1);
            break;
        case 45:
            x = kTableCentre - (r - 1);
            break;
        default:
            break;
    }
    // Two points of every even ring lie one pixel nearer the centre than the rule gives.
    if (r % 2 == 0 && p == 20) {
        y = kTableCentre + r / 2 - 1;
    }
    if (r % 2 == 0 && p == 35) {
        x = kTableCentre - r / 2 + 1;
    }
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
}

constexpr HandPointRings BuildHandPointTable() {
    HandPointRings table{};
    for (int r = 1; r <= kRingCount; ++r) {
        for (int p = 0; p < kPositionCount; ++p) {
            table[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(p)] = RingPoint(r, p);
        }
    }
    return table;
}

}  // namespace detail

// Ring r (1..17) is HandPointTable[r - 1]; 17 x 60 x 2 bytes, built while compiling.
inline constexpr HandPointRings HandPointTable = detail::BuildHandPointTable();

// The point of ring 1..17 at a position; the position is taken modulo 60 into 0..59.
constexpr HandPoint HandPointAt(int ring, int position) {
    const int p = ((position % kPositionCount) + kPositionCount) % kPositionCount;
    return HandPointTable[static_cast<std::size_t>(ring - 1)][static_cast<std::size_t>(p)];
}

}  // namespace klw
