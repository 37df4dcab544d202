#include "clock_face.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "settings_store.h"
#include "temp_dir.h"

namespace klw {
namespace {

using testing::TempDir;

const QRgb kGrey = qRgb(127, 127, 127);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);

using PixelSet = std::set<std::pair<int, int>>;

// The settings of a missing file with the ranges of the 36 x 36 icon.
SettingsForm DefaultForm() {
    TempDir dir;
    SettingsForm form;
    ClockPalette palette;
    IconPosition position;
    LoadSettings(form, palette, position, dir.Path() / "KLOCKWRD.INI");
    SetSettingsRanges(form, 17);
    return form;
}

class ClockFaceTest : public ::testing::Test {
  protected:
    ClockFaceTest() { face_.SetClientSize(36, 36); }

    // The pixels of the colour; every other pixel must be background.
    PixelSet PixelsOf(QRgb colour) const {
        PixelSet pixels;
        const QImage& image = face_.WindowDC();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y) | 0xFF000000u;
                if (pixel == colour) {
                    pixels.insert({x, y});
                }
            }
        }
        return pixels;
    }
    int Background() const { return static_cast<int>(PixelsOf(kGrey).size()); }

    static PixelSet Column(int x, int y0, int y1) {
        PixelSet pixels;
        for (int y = y0; y <= y1; ++y) {
            pixels.insert({x, y});
        }
        return pixels;
    }

    ClockFace face_;
    SettingsForm form_ = DefaultForm();
    ClockPalette palette_;
};

TEST_F(ClockFaceTest, DefaultHandsAtTwelve) {
    EXPECT_EQ(face_.CentreX(), 17);
    EXPECT_EQ(face_.RadiusLimit(), 17);

    // Each hand alone: one-pixel lines from (17, 21) toward their tip, the tip itself left out
    // as the platform's line leaves out its end point.
    form_.MinuteLine = 0;
    form_.ShowSecondHand = 0;
    face_.PaintClock(form_, palette_, {12, 0, 0});
    EXPECT_EQ(PixelsOf(kRed), Column(17, 6, 21));
    EXPECT_EQ(Background(), 36 * 36 - 16);

    form_ = DefaultForm();
    form_.ShowSecondHand = 0;
    face_.ForceFullRedraw();
    face_.PaintClock(form_, palette_, {12, 0, 0});
    EXPECT_EQ(PixelsOf(kGreen), Column(17, 2, 21));  // over the hour hand
    EXPECT_TRUE(PixelsOf(kRed).empty());

    form_ = DefaultForm();
    face_.PaintClock(form_, palette_, {12, 0, 0});
    EXPECT_EQ(PixelsOf(kBlue), Column(17, 2, 21));
    EXPECT_EQ(Background(), 36 * 36 - 20);
    EXPECT_EQ(face_.WindowDC().pixel(17, 1) | 0xFF000000u, kGrey);
}

TEST_F(ClockFaceTest, TriangleHourHand) {
    form_.HourLine = 0;
    form_.HourTriangle = 1;
    form_.HourStart.Position = 0;
    form_.HourEnd.Position = 13;
    form_.HourWidth.Position = 3;
    form_.MinuteLine = 0;
    form_.ShowSecondHand = 0;
    face_.PaintClock(form_, palette_, {0, 0, 0});
    // Corners (17, 5), (21, 29), (13, 29); left and top edges filled, right and bottom not.
    const PixelSet red = PixelsOf(kRed);
    EXPECT_EQ(red.count({17, 6}), 1u);
    EXPECT_EQ(red.count({16, 6}) + red.count({18, 6}) + red.count({17, 5}), 0u);
    for (int x = 14; x <= 20; ++x) {
        EXPECT_EQ(red.count({x, 28}), 1u) << x;
    }
    EXPECT_EQ(red.count({13, 28}) + red.count({21, 28}), 0u);
    for (int x = 12; x <= 22; ++x) {
        EXPECT_EQ(red.count({x, 29}), 0u) << x;
    }
    EXPECT_EQ(red.size() + PixelsOf(kGrey).size(), 36u * 36u);
}

TEST_F(ClockFaceTest, TicksWithinAMinuteRestoreTheMinuteLayerOnly) {
    face_.PaintClock(form_, palette_, {10, 15, 0});
    EXPECT_EQ(face_.Counts().hourLayerSaves, 1);
    EXPECT_EQ(face_.Counts().minuteLayerSaves, 1);
    const PixelSet firstSecond = PixelsOf(kBlue);

    face_.PaintClock(form_, palette_, {10, 15, 1});
    face_.PaintClock(form_, palette_, {10, 15, 2});
    EXPECT_EQ(face_.Counts().hourLayerSaves, 1);
    EXPECT_EQ(face_.Counts().minuteLayerSaves, 1);
    EXPECT_EQ(face_.Counts().minuteLayerRestores, 2);
    EXPECT_EQ(face_.Counts().hourLayerRestores, 1);

    // The second hand of the earlier ticks is gone; the new one is drawn.
    const PixelSet nowSecond = PixelsOf(kBlue);
    EXPECT_NE(nowSecond, firstSecond);
    EXPECT_EQ(nowSecond.count({18, 11}), 1u);  // from [5][32] = (16, 21) to [17][2] = (20, 1)

    // A new minute: the minute layer is built again from the hour layer.
    face_.PaintClock(form_, palette_, {10, 16, 0});
    EXPECT_EQ(face_.Counts().hourLayerSaves, 1);
    EXPECT_EQ(face_.Counts().minuteLayerSaves, 2);
    EXPECT_EQ(face_.Counts().hourLayerRestores, 2);
    // At 10:18 the hour hand moves from 51 to 52: everything is drawn anew.
    face_.PaintClock(form_, palette_, {10, 18, 0});
    EXPECT_EQ(face_.Counts().hourLayerSaves, 2);
    EXPECT_EQ(face_.Counts().minuteLayerSaves, 3);

    face_.ForceFullRedraw();
    face_.PaintClock(form_, palette_, {10, 18, 1});
    EXPECT_EQ(face_.Counts().hourLayerSaves, 3);
    EXPECT_EQ(face_.Counts().minuteLayerSaves, 4);
}

TEST_F(ClockFaceTest, WithoutSecondHandATickChangesNothing) {
    form_.ShowSecondHand = 0;
    face_.PaintClock(form_, palette_, {8, 40, 0});
    const QImage before = face_.WindowDC().copy();
    face_.PaintClock(form_, palette_, {8, 40, 30});
    EXPECT_EQ(face_.WindowDC(), before);
    EXPECT_EQ(face_.Counts().minuteLayerRestores, 1);
}

TEST_F(ClockFaceTest, HiddenHandAndHiddenClock) {
    // A hand with both style flags clear is missing; its layer is still saved.
    form_.MinuteLine = 0;
    face_.PaintClock(form_, palette_, {3, 0, 30});
    EXPECT_TRUE(PixelsOf(kGreen).empty());
    EXPECT_FALSE(PixelsOf(kRed).empty());
    EXPECT_FALSE(PixelsOf(kBlue).empty());
    EXPECT_EQ(face_.Counts().minuteLayerSaves, 1);

    ClockFace hidden;
    hidden.SetClientSize(36, 36);
    const QImage blank = hidden.WindowDC().copy();
    form_.ShowClock = 0;
    hidden.PaintClock(form_, palette_, {3, 0, 30});
    EXPECT_EQ(hidden.WindowDC(), blank);
    EXPECT_FALSE(hidden.HasHourLayer());
    EXPECT_FALSE(hidden.HasMinuteLayer());
}

TEST_F(ClockFaceTest, RadiiOutsideTheTableAreDrawnSoundly) {
    form_.ShowSecondHand = 0;
    form_.MinuteLine = 0;
    form_.HourStart.Position = -17;
    form_.HourEnd.Position = 17;
    face_.PaintClock(form_, palette_, {4, 0, 0});
    const PixelSet clamped = PixelsOf(kRed);
    ASSERT_FALSE(clamped.empty());

    form_.HourStart.Position = -300;
    form_.HourEnd.Position = 32767;
    face_.ForceFullRedraw();
    face_.PaintClock(form_, palette_, {4, 0, 0});
    EXPECT_EQ(PixelsOf(kRed), clamped);

    form_.HourEnd.Position = -4;
    face_.ForceFullRedraw();
    face_.PaintClock(form_, palette_, {4, 0, 0});
    EXPECT_TRUE(PixelsOf(kRed).empty());

    // A huge pen covers the icon without drawing outside it.
    form_.HourEnd.Position = 13;
    form_.HourWidth.Position = 32767;
    face_.ForceFullRedraw();
    face_.PaintClock(form_, palette_, {4, 0, 0});
    EXPECT_EQ(PixelsOf(kRed).size(), 36u * 36u);
}

TEST_F(ClockFaceTest, OtherClientSizesKeepTheTableCentre) {
    face_.PaintClock(form_, palette_, {12, 0, 0});
    EXPECT_TRUE(face_.HasMinuteLayer());
    face_.SetClientSize(40, 40);
    EXPECT_EQ(face_.CentreX(), 19);
    EXPECT_EQ(face_.RadiusLimit(), 19);
    EXPECT_FALSE(face_.HasHourLayer());  // the old pictures do not fit

    // A start radius of 0 begins at the window's centre; the tip still comes from the table.
    form_.MinuteLine = 0;
    form_.ShowSecondHand = 0;
    form_.HourStart.Position = 0;
    form_.HourEnd.Position = 13;
    face_.PaintClock(form_, palette_, {12, 0, 0});
    EXPECT_EQ(face_.WindowDC().size(), QSize(40, 40));
    const PixelSet red = PixelsOf(kRed);
    EXPECT_EQ(red.count({19, 19}), 1u);
    EXPECT_EQ(red.count({17, 6}), 1u);  // the last pixel before the tip (17, 5)
    EXPECT_EQ(red.count({17, 5}), 0u);
    EXPECT_EQ(face_.Counts().hourLayerSaves, 2);
}

TEST_F(ClockFaceTest, ColoursComeFromThePalette) {
    palette_.Entries[kBackgroundEntry] = {1, 2, 3, 1};
    palette_.Entries[kSecondEntry] = {200, 100, 50, 1};
    face_.PaintClock(form_, palette_, {12, 0, 0});
    EXPECT_EQ(face_.WindowDC().pixel(0, 0) | 0xFF000000u, qRgb(1, 2, 3));
    EXPECT_EQ(face_.WindowDC().pixel(17, 10) | 0xFF000000u, qRgb(200, 100, 50));
}

}  // namespace
}  // namespace klw
