// Renders the clock at a fixed time, enlarged, into PNG files for the documentation:
//   klw_clock_pictures <directory>
// writes clock-default.png (the settings of a missing settings file) and clock-triangles.png
// (triangle hands).

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "clock_face.h"
#include "settings_store.h"

namespace {

constexpr int kScale = 8;
constexpr klw::ClockTime kTime{10, 10, 45};

klw::SettingsForm DefaultForm() {
    klw::SettingsForm form;
    klw::ClockPalette palette;
    klw::IconPosition position;
    klw::LoadSettings(form, palette, position, "/nonexistent/KLOCKWRD.INI");
    klw::SetSettingsRanges(form, 17);
    return form;
}

klw::SettingsForm TriangleForm() {
    klw::SettingsForm form = DefaultForm();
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

bool Render(const klw::SettingsForm& form, const std::filesystem::path& file) {
    klw::ClockFace face;
    face.SetClientSize(36, 36);
    face.PaintClock(form, klw::ClockPalette{}, kTime);
    const QImage& image = face.Window();
    const QImage enlarged = image.scaled(image.width() * kScale, image.height() * kScale,
                                         Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return enlarged.save(QString::fromStdString(file.string()), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: klw_clock_pictures <directory>\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    const bool ok = Render(DefaultForm(), directory / "clock-default.png") &&
                    Render(TriangleForm(), directory / "clock-triangles.png");
    return ok ? 0 : 1;
}
