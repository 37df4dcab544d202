#pragma once

// The application icon as desktops show it (menus, launchers, the autostart entry): the program's
// round clock, HAUPTICON, on a transparent background, in the sizes of the icon theme's
// directories and as a scalable picture. The clock face's own drawing is a square in the
// background colour with hands and no dial, which reads as no clock at menu sizes.

#include <QImage>
#include <cstdio>
#include <string>

#include "icons.h"

namespace klw {

// The sizes of share/icons/hicolor/<size>x<size>/apps/.
inline constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The picture's own 32 x 32 pixels; outside the dial they are transparent.
inline QImage AppIconPixels() {
    return QImage(HauptIconXpm()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The icon at one size: smaller ones scaled down smoothly; larger ones enlarged pixel by pixel
// to the next whole multiple first, so the clock's pixels stay sharp, and then scaled down.
inline QImage AppIcon(int size) {
    const QImage pixels = AppIconPixels();
    QImage image = pixels;
    if (size > pixels.width()) {
        const int factor = (size + pixels.width() - 1) / pixels.width();
        image = pixels.scaled(pixels.width() * factor, pixels.height() * factor,
                              Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    if (image.width() != size) {
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The icon as SVG: one rectangle per run of equal pixels in a row; transparent runs are left out.
inline std::string AppIconSvg() {
    const QImage pixels = AppIconPixels();
    const auto colour = [](QRgb rgb) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", qRed(rgb), qGreen(rgb), qBlue(rgb));
        return std::string(text);
    };
    const std::string width = std::to_string(pixels.width());
    const std::string height = std::to_string(pixels.height());
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width +
                      "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
                      "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width();) {
            const QRgb rgb = pixels.pixel(x, y);
            int end = x + 1;
            while (end < pixels.width() && pixels.pixel(end, y) == rgb) {
                ++end;
            }
            if (qAlpha(rgb) != 0) {
                svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                       "\" width=\"" + std::to_string(end - x) + "\" height=\"1\" fill=\"" +
                       colour(rgb) + "\"/>\n";
            }
            x = end;
        }
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace klw
