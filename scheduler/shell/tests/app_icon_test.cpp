#include "app_icon.h"

#include <gtest/gtest.h>

namespace klw {
namespace {

constexpr QRgb kGrey = qRgb(127, 127, 127);

// Every size of the icon theme, each the clock on its grey background; the large ones keep the
// clock's pixels sharp: an enlarged pixel is one colour.
TEST(AppIcon, EverySizeShowsTheClock) {
    for (const int size : kAppIconSizes) {
        const QImage icon = AppIcon(size);
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_EQ(icon.pixel(0, 0) | 0xFF000000u, kGrey) << size;
        EXPECT_EQ(icon.pixel(size - 1, size - 1) | 0xFF000000u, kGrey) << size;
    }
    // At 9 o'clock the second hand is a blue line through the middle row, left of the centre:
    // at 256 pixels, 36 pixels enlarged 8 times and scaled down, its middle is pure blue.
    const QImage large = AppIcon(256);
    EXPECT_EQ(large.pixel(64, 124) | 0xFF000000u, qRgb(0, 0, 255));
}

// The scalable icon: the background, then runs of pixels. The second hand at 9 o'clock is a line
// from its tail, ring 5 on the right of the centre (17, 17), to its tip on ring 17 on the left;
// on the axes ring r reaches r - 1 pixels, so from x = 21 to x = 1, the tip's pixel left out.
TEST(AppIcon, ScalableIconIsTheClocksPixels) {
    const std::string svg = AppIconSvg();
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"36\" height=\"36\" "
                        "viewBox=\"0 0 36 36\" shape-rendering=\"crispEdges\">\n"
                        "<rect width=\"36\" height=\"36\" fill=\"#7f7f7f\"/>\n",
                        0),
              0u);
    EXPECT_NE(svg.find("<rect x=\"2\" y=\"17\" width=\"20\" height=\"1\" fill=\"#0000ff\"/>\n"),
              std::string::npos)
        << svg;
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace klw
