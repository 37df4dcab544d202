#include "clock_pictures.h"

#include <gtest/gtest.h>

namespace klw {
namespace {

// The pictures in the documentation show what the drawing code draws; after a change of the
// drawing, run klw_clock_pictures docs/images again.
TEST(ClockPictures, DocumentationShowsTheCurrentDrawing) {
    const std::filesystem::path directory = KLW_CLOCK_PICTURES_DIR;
    const struct {
        const char* name;
        SettingsForm form;
    } pictures[] = {
        {kDefaultPictureName, DefaultPictureForm()},
        {kTrianglePictureName, TrianglePictureForm()},
    };
    for (const auto& picture : pictures) {
        const QImage stored(QString::fromStdString((directory / picture.name).string()));
        ASSERT_FALSE(stored.isNull()) << picture.name;
        const QImage drawn = RenderEnlargedClock(picture.form);
        EXPECT_EQ(stored.convertToFormat(QImage::Format_RGB32), drawn) << picture.name;
    }
}

}  // namespace
}  // namespace klw
