/*
 * Paints the clock as a stack of cached pictures: background with hour hand, then the minute hand
 * on top of that, then the second hand straight onto the window image. PaintClock compares the new
 * hand positions with the last ones drawn and rebuilds only from the lowest layer that changed.
 * SetClientSize has to come first, as without an image nothing is drawn. Changed colours or
 * settings are not noticed here, so after such a change the caller must call ForceFullRedraw. The
 * hands' pixels come from the geometry functions as spans and are filled in one plain colour.
 */
#include "clock_face.h"

#include <QPainter>
#include <algorithm>

namespace klw {

namespace {

QColor ColourOf(const PaletteEntry& entry) {
    return QColor(entry.Red, entry.Green, entry.Blue);
}

void FillSpans(QImage& image, const std::vector<PixelSpan>& spans, const QColor& colour) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const PixelSpan& span : spans) {
        // x1 is exclusive, so a span from 5 to 9 fills the four pixels 5 to 8.
        painter.fillRect(QRect(span.x0, span.y, span.x1 - span.x0, 1), colour);
    }
}

// The remainder keeps the sign in C++, hence the second step: -1 becomes 59, and 60 becomes 0.
int PositionOf(int value) {
    return ((value % 60) + 60) % 60;
}

}  // namespace

void ClockFace::SetClientSize(int width, int height) {
    const auto w = static_cast<std::int16_t>(std::max(width, 0));
    const auto h = static_cast<std::int16_t>(std::max(height, 0));
    if (w != clientWidth_ || h != clientHeight_) {
        hourLayer_.reset();
        minuteLayer_.reset();
        ForceFullRedraw();
        windowDC_ = (w > 0 && h > 0) ? QImage(w, h, QImage::Format_RGB32) : QImage();
        if (!windowDC_.isNull()) {
            // A new QImage has uninitialised pixels.
            windowDC_.fill(Qt::black);
        }
    }
    clientWidth_ = w;
    clientHeight_ = h;
    centreX_ = static_cast<std::int16_t>(w / 2 - 1);
    centreY_ = static_cast<std::int16_t>(h / 2 - 1);
}

std::int16_t ClockFace::RadiusLimit() const {
    // Keeps the low 8 bits only: a smaller centre of 300 would give 44.
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(std::min(centreX_, centreY_)));
}

// 255 lies outside the positions 0 to 59, so the next comparison is bound to fail.
void ClockFace::ForceFullRedraw() {
    lastHourPosition_ = 255;
    lastMinute_ = 255;
}

void ClockFace::PaintClock(const SettingsForm& form, const ClockPalette& palette, ClockTime now) {
    if (form.ShowClock == 0) {
        return;
    }
    const int hourPosition = HourPosition(now.hour, now.minute);
    const int minute = PositionOf(now.minute);
    if (hourPosition != lastHourPosition_) {
        EraseBackground(palette);
        DrawHand(hourPosition, form.HourStart, form.HourEnd, form.HourWidth,
                 StyleOf(form.HourLine, form.HourTriangle), palette.Entries[kHourEntry]);
        SaveLayer(hourLayer_);
        ++counts_.hourLayerSaves;
        lastHourPosition_ = static_cast<std::uint8_t>(hourPosition);
        // The minute layer still contains the old hour hand. A jump from 10:08 to 11:08 moves the
        // hour position from 51 to 56 but leaves the minute at 8; without this reset the old
        // picture would come back.
        lastMinute_ = 255;
    }
    if (lastMinute_ == minute) {
        RestoreLayer(minuteLayer_);
        ++counts_.minuteLayerRestores;
    } else {
        // Starting from the hour layer wipes the previous minute and second hands together.
        RestoreLayer(hourLayer_);
        ++counts_.hourLayerRestores;
        DrawHand(minute, form.MinuteStart, form.MinuteEnd, form.MinuteWidth,
                 StyleOf(form.MinuteLine, form.MinuteTriangle), palette.Entries[kMinuteEntry]);
        SaveLayer(minuteLayer_);
        ++counts_.minuteLayerSaves;
        lastMinute_ = static_cast<std::uint8_t>(minute);
    }
    // Straight onto the window and never saved: the next tick's restore takes it away.
    if (form.ShowSecondHand != 0) {
        DrawHand(PositionOf(now.second), form.SecondStart, form.SecondEnd, form.SecondWidth,
                 StyleOf(form.SecondLine, form.SecondTriangle), palette.Entries[kSecondEntry]);
    }
}

void ClockFace::EraseBackground(const ClockPalette& palette) {
    // The erase is a fill of (0, 0)..(width + 1, height + 1) without an outline, which covers
    // exactly the client area.
    if (!windowDC_.isNull()) {
        windowDC_.fill(ColourOf(palette.Entries[kBackgroundEntry]));
    }
}

void ClockFace::DrawHand(int position, const SpinRange& start, const SpinRange& end,
                         const SpinRange& thickness, HandStyle style, const PaletteEntry& colour) {
    if (windowDC_.isNull()) {
        return;
    }
    const auto shape = HandGeometry(position, start.Position, end.Position, thickness.Position,
                                    style, Point{centreX_, centreY_});
    if (!shape) {
        return;
    }
    std::vector<PixelSpan> spans;
    if (shape->style == HandStyle::Triangle) {
        spans = PolygonSpans(shape->points, clientWidth_, clientHeight_);
    } else if (shape->penWidth <= 1) {
        // Widths of zero or less take the thin line too.
        spans = ThinLineSpans(shape->points[0], shape->points[1], clientWidth_, clientHeight_);
    } else {
        spans = WideLineSpans(shape->points[0], shape->points[1], shape->penWidth, clientWidth_,
                              clientHeight_);
    }
    FillSpans(windowDC_, spans, ColourOf(colour));
}

void ClockFace::SaveLayer(std::optional<QImage>& layer) {
    // A deep copy, so later painting on the window leaves the layer as it was.
    layer = windowDC_.copy();
}

void ClockFace::RestoreLayer(const std::optional<QImage>& layer) {
    // A layer that is absent or of another size leaves the window image untouched.
    if (!layer || windowDC_.isNull() || layer->size() != windowDC_.size()) {
        return;
    }
    QPainter painter(&windowDC_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, *layer);
}

}  // namespace klw
