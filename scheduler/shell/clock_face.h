#pragma once

#include <QImage>
#include <cstdint>
#include <optional>

#include "clock_geometry.h"
#include "date_time.h"
#include "settings_form.h"

namespace klw {

// The time the clock shows.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

inline ClockTime ClockTimeOf(const DateTime& moment) {
    return {moment.Hour, moment.Minute, moment.Second};
}

// The clock drawn into the icon, and its drawing state. The window's picture is an image of the
// client area that the window shows as it is (its "device context"); two layer images cache the
// parts that change rarely, so a tick within the same minute costs one image copy and the second
// hand. Colours are the palette's four colours, used directly. Drawing is pixel for pixel as the
// original platform's one-pixel line, wide pen and polygon fill set pixels (clock_geometry.h).
class ClockFace {
  public:
    // How often each layer was built and restored, for tests and measurements.
    struct LayerCounts {
        int hourLayerSaves = 0;
        int minuteLayerSaves = 0;
        int hourLayerRestores = 0;
        int minuteLayerRestores = 0;
    };

    // Takes the client size on a size change: CentreX = width div 2 - 1, CentreY likewise. A new
    // size drops the layers, whose pictures no longer fit.
    void SetClientSize(int width, int height);
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    int CentreX() const { return centreX_; }
    int CentreY() const { return centreY_; }
    // The smaller of the centre coordinates as an 8-bit value: 17 for the 36 x 36 icon.
    std::int16_t RadiusLimit() const;

    // Draws the clock for the time; nothing while ShowClock is clear.
    void PaintClock(const SettingsForm& form, const ClockPalette& palette, ClockTime now);
    // Makes the next PaintClock draw everything anew.
    void ForceFullRedraw();

    const QImage& WindowDC() const { return windowDC_; }
    const LayerCounts& Counts() const { return counts_; }
    bool HasHourLayer() const { return hourLayer_.has_value(); }
    bool HasMinuteLayer() const { return minuteLayer_.has_value(); }

  private:
    void EraseBackground(const ClockPalette& palette);
    void DrawHand(int position, const SpinRange& start, const SpinRange& end,
                  const SpinRange& thickness, HandStyle style, const PaletteEntry& colour);
    void SaveLayer(std::optional<QImage>& layer);
    void RestoreLayer(const std::optional<QImage>& layer);

    QImage windowDC_;
    std::optional<QImage> hourLayer_;
    std::optional<QImage> minuteLayer_;
    std::uint8_t lastHourPosition_ = 255;
    std::uint8_t lastMinute_ = 255;
    std::int16_t clientWidth_ = 0;
    std::int16_t clientHeight_ = 0;
    std::int16_t centreX_ = 0;
    std::int16_t centreY_ = 0;
    LayerCounts counts_;
};

}  // namespace klw
