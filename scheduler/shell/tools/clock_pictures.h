#pragma once

// The two clocks the documentation shows, shared by the picture tool and the test that keeps the
// committed pictures in step with the drawing code.

#include <QImage>
#include <filesystem>

#include "clock_face.h"
#include "settings_store.h"

namespace klw {

inline constexpr int kPictureScale = 8;
inline constexpr ClockTime kPictureTime{10, 10, 45};

// The settings of a missing settings file, with the ranges of the 36 x 36 icon.
inline SettingsForm DefaultPictureForm() {
    SettingsForm form;
    ClockPalette palette;
    IconPosition position;
    LoadSettings(form, palette, position, "/nonexistent/KLOCKWRD.INI");
    SetSettingsRanges(form, 17);
    return form;
}

// Hour and minute hands as triangles with a base behind the centre.
inline SettingsForm TrianglePictureForm() {
    SettingsForm form = DefaultPictureForm();
    form.HourLine = 0;
    form.HourTriangle = 1;
    form.HourStart.Position = -4;
    form.HourEnd.Position = 11;
    form.HourWidth.Position = 8;
    form.MinuteLine = 0;
    form.MinuteTriangle = 1;
    form.MinuteStart.Position = -4;
    form.MinuteEnd.Position = 16;
    form.MinuteWidth.Position = 6;
    return form;
}

// The icon at the picture time, enlarged without smoothing.
inline QImage RenderEnlargedClock(const SettingsForm& form) {
    ClockFace face;
    face.SetClientSize(36, 36);
    face.PaintClock(form, ClockPalette{}, kPictureTime);
    const QImage& image = face.WindowDC();
    return image.scaled(image.width() * kPictureScale, image.height() * kPictureScale,
                        Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

inline constexpr const char* kDefaultPictureName = "clock-default.png";
inline constexpr const char* kTrianglePictureName = "clock-triangles.png";

}  // namespace klw
