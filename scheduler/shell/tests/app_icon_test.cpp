#include "app_icon.h"

#include <gtest/gtest.h>

namespace klw {
namespace {

constexpr QRgb kRing = qRgb(0x20, 0x20, 0x20);
constexpr QRgb kDial = qRgb(0xE8, 0xE8, 0xE8);

// Every size of the icon theme is the round clock on a transparent background: the corners
// show the desktop, the dial is opaque.
TEST(AppIcon, EverySizeIsTheRoundClockOnTransparency) {
    for (const int size : kAppIconSizes) {
        const QImage icon = AppIcon(size);
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_TRUE(icon.hasAlphaChannel()) << size;
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)}) {
            EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << size;
        }
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 4)), 255) << size;  // the dial above the hub
    }
}

// The 32 x 32 picture's rows 8 and 16: "  kkkwwwwwwwwwwwwwwwwwwwwwwkkk  " and
// " kwrrwwwwwwwwwrkkwwwwwwwwwrwrwk ". The large sizes are whole multiples, each picture pixel
// one colour: at 256 pixels, 8 x 8.
TEST(AppIcon, LargeSizesKeepThePicturePixelsSharp) {
    const QImage icon32 = AppIcon(32);
    EXPECT_EQ(icon32.pixel(16, 8), kDial | 0xFF000000u);
    EXPECT_EQ(icon32.pixel(16, 16), kRing | 0xFF000000u);  // the hub
    EXPECT_EQ(qAlpha(icon32.pixel(0, 16)), 0);
    EXPECT_EQ(icon32.pixel(1, 16), kRing | 0xFF000000u);
    const QImage icon256 = AppIcon(256);
    for (const QPoint inside : {QPoint(0, 0), QPoint(7, 7), QPoint(3, 5)}) {
        EXPECT_EQ(icon256.pixel(QPoint(16 * 8, 8 * 8) + inside), kDial | 0xFF000000u) << inside.x();
        EXPECT_EQ(icon256.pixel(QPoint(16 * 8, 16 * 8) + inside), kRing | 0xFF000000u);
        EXPECT_EQ(qAlpha(icon256.pixel(QPoint(0, 16 * 8) + inside)), 0);
    }
}

// The scalable icon: one rectangle per run of equal pixels in a row, none for the transparent
// ones. Row 1 is "           kkkkkkkkkk           ", row 3 "       kkkkwwwwwrwwwwkkkk       ".
TEST(AppIcon, ScalableIconIsThePicturesPixels) {
    const std::string svg = AppIconSvg();
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
                        "viewBox=\"0 0 32 32\" shape-rendering=\"crispEdges\">\n"
                        "<rect x=\"11\" y=\"1\" width=\"10\" height=\"1\" fill=\"#202020\"/>\n"
                        "<rect x=\"8\" y=\"2\" width=\"6\" height=\"1\" fill=\"#202020\"/>\n",
                        0),
              0u)
        << svg;
    EXPECT_NE(svg.find("<rect x=\"11\" y=\"3\" width=\"5\" height=\"1\" fill=\"#e8e8e8\"/>\n"
                       "<rect x=\"16\" y=\"3\" width=\"1\" height=\"1\" fill=\"#c00000\"/>\n"),
              std::string::npos)
        << svg;
    EXPECT_EQ(svg.find("width=\"32\" height=\"1\""), std::string::npos);  // no background
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace klw
