// Renders the clock, enlarged, into PNG files for the documentation:
//   klw_clock_pictures <directory>
// writes clock-default.png (the settings of a missing settings file) and clock-triangles.png
// (triangle hands).

#include "clock_pictures.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

namespace {

bool Save(const QImage& image, const std::filesystem::path& file) {
    return image.save(QString::fromStdString(file.string()), "PNG");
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
    const bool ok = Save(klw::RenderEnlargedClock(klw::DefaultPictureForm()),
                         directory / klw::kDefaultPictureName) &&
                    Save(klw::RenderEnlargedClock(klw::TrianglePictureForm()),
                         directory / klw::kTrianglePictureName);
    return ok ? 0 : 1;
}
