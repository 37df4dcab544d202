// The scheduler among the windows of a desktop: on an X display with a real window manager
// (scripts/with_window_manager.sh runs these tests under Xvfb and openbox). What is checked is
// what the window system itself holds (window state, frame, position), read over a connection of
// the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "about_box.h"
#include "clock_window.h"
#include "colour_dialog.h"
#include "due_run_dispatcher.h"
#include "installation.h"
#include "profile_file.h"
#include "scheduler_dialogs.h"
#include "template_dialog.h"
#include "test_doubles.h"

#include "desktop_fixture.h"  // Xlib last: its macros would clash with the names above

namespace klw {
namespace {

namespace fs = std::filesystem;

using testing::DesktopTest;
using testing::IdOf;
using testing::kWaitMs;
using testing::Managed;
using testing::XView;

constexpr unsigned long kMwmHintsFunctions = 1, kMwmHintsDecorations = 2;
constexpr unsigned long kMwmFuncMinimize = 8, kMwmFuncMaximize = 16, kMwmFuncClose = 32;
constexpr unsigned long kMwmDecorTitle = 8, kMwmDecorMinimize = 32, kMwmDecorMaximize = 64;

// What the window asks of the window manager (_MOTIF_WM_HINTS, which most managers follow) and
// what the manager allows it (_NET_WM_ALLOWED_ACTIONS): a caption and a close box, never
// minimise or maximise buttons.
void ExpectCaptionAndCloseBoxOnly(const XView& x, const QWidget& window) {
    const std::string name = window.windowTitle().toStdString();
    const auto hints = x.Property(IdOf(window), "_MOTIF_WM_HINTS", x.Intern("_MOTIF_WM_HINTS"));
    ASSERT_GE(hints.size(), 3u) << name;
    ASSERT_EQ(hints[0] & (kMwmHintsFunctions | kMwmHintsDecorations),
              kMwmHintsFunctions | kMwmHintsDecorations)
        << name;
    EXPECT_EQ(hints[1] & (kMwmFuncMinimize | kMwmFuncMaximize | kMwmFuncClose), kMwmFuncClose)
        << name;
    EXPECT_EQ(hints[2] & (kMwmDecorTitle | kMwmDecorMinimize | kMwmDecorMaximize), kMwmDecorTitle)
        << name;
    EXPECT_TRUE(x.HasAtom(IdOf(window), "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_CLOSE")) << name;
}

TEST_F(DesktopTest, DialogsAndBoxesHaveACaptionAndACloseBoxOnly) {
    auto icon = ShowIcon();
    const std::function<void()> openers[] = {
        [&] { icon->SysCommand(CmdExecutionList); },
        [&] { icon->SysCommand(CmdAbout); },
        [&] { icon->Boxes().Show("Zeit f\xFCr die Sicherung", kMessageCaption, mb::kOk); },
        [&] { icon->SysCommand(CmdBackgroundColour); },
    };
    for (const auto& open : openers) {
        WithModal(open, [&](QWidget* modal) {
            ExpectCaptionAndCloseBoxOnly(x, *modal);
            // Fixed in size, so no window manager offers to maximise it either.
            if (!qobject_cast<QColorDialog*>(modal)) {
                EXPECT_FALSE(x.HasAtom(IdOf(*modal), "_NET_WM_ALLOWED_ACTIONS",
                                       "_NET_WM_ACTION_MAXIMIZE_HORZ"));
            }
        });
    }
}

// A window manager iconifies a dialog's owner with it; the icon is owned by no dialog and never
// goes, and a dialog that was minimised (there is nothing on the screen to bring it back by)
// comes back at once.
TEST_F(DesktopTest, MinimisingADialogLeavesTheIconAndBringsTheDialogBack) {
    auto icon = ShowIcon();
    bool iconMinimised = false;
    struct StateWatch : QObject {
        bool* seen;
        explicit StateWatch(bool* s) : seen(s) {}
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::WindowStateChange &&
                (static_cast<QWidget*>(object)->windowState() & Qt::WindowMinimized)) {
                *seen = true;
            }
            return false;
        }
    } watch(&iconMinimised);
    icon->installEventFilter(&watch);
    WithModal(
        [&] { icon->SysCommand(CmdExecutionList); },
        [&](QWidget* list) {
            x.Iconify(IdOf(*list));
            x.WaitForWindowManager();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return x.WmState(IdOf(*list)) == NormalState && x.Viewable(IdOf(*list)); },
                kWaitMs))
                << "the dialog came back";
            x.WaitForWindowManager();
            EXPECT_EQ(x.WmState(IdOf(*icon)), NormalState);
            EXPECT_TRUE(x.Viewable(IdOf(*icon)));
        });
    EXPECT_FALSE(iconMinimised);
    EXPECT_TRUE(x.Viewable(IdOf(*icon)));
}

// Nor does the icon stay away when it is minimised itself ("minimise all", a pager).
TEST_F(DesktopTest, AMinimisedIconComesBack) {
    auto icon = ShowIcon();
    x.Iconify(IdOf(*icon));
    x.WaitForWindowManager();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return x.WmState(IdOf(*icon)) == NormalState && x.Viewable(IdOf(*icon)); }, kWaitMs));
}

// Due messages and error boxes stand in the middle of the screen, not over the icon in its
// corner, where they would hide the clock; so do the dialogs.
TEST_F(DesktopTest, BoxesAndDialogsAreCentredOnTheScreen) {
    auto icon = ShowIcon();
    const std::function<void()> openers[] = {
        [&] {
            icon->Boxes().Show("Zeit f\xFCr die Sicherung", kMessageCaption,
                               mb::kOk | mb::kIconInformation);
        },
        [&] {
            icon->Boxes().Show("Die Datei wurde nicht gefunden.", kExecutionErrorCaption,
                               mb::kOk | mb::kIconStop);
        },
        [&] { icon->SysCommand(CmdExecutionList); },
        [&] { icon->SysCommand(CmdAbout); },
    };
    const QSize screen = x.Screen();
    for (const auto& open : openers) {
        WithModal(open, [&](QWidget* modal) {
            QRect frame;
            const bool centred = QTest::qWaitFor(
                [&] {
                    frame = x.Frame(IdOf(*modal));
                    return std::abs(frame.left() - (screen.width() - frame.width()) / 2) <= 1 &&
                           std::abs(frame.top() - (screen.height() - frame.height()) / 2) <= 1;
                },
                kWaitMs);
            EXPECT_TRUE(centred) << modal->windowTitle().toStdString() << " stands at " << frame.x()
                                 << "," << frame.y() << " " << frame.width() << "x"
                                 << frame.height();
        });
    }
}

// The remembered position is where the window system has the icon, also when the program has
// not yet heard of its last move.
TEST_F(DesktopTest, RememberedPositionIsTheWindowSystemsOwn) {
    install.WriteSettings("[Allgemeines]\r\nProtokoll=Nein\r\nBenutzerXY=Ja\r\nX=8\r\nY=700\r\n");
    auto icon = ShowIcon();
    const struct {
        const char* how;
        std::function<void()> record;
    } ways[] = {
        {"icon repaint", [&] { icon->PaintIcon(); }},
        {"settings confirmed", [&] { icon->SysCommand(CmdSettings); }},
    };
    int step = 0;
    for (const auto& way : ways) {
        const QPoint target(100 + 40 * step, 200 + 30 * step);
        ++step;
        x.Move(IdOf(*icon), target.x(), target.y());
        // Wait for the server, not for Qt: the program's own idea of its place stays old.
        for (int i = 0; i < kWaitMs && x.Origin(IdOf(*icon)) != target; ++i) {
            usleep(1000);
        }
        ASSERT_EQ(x.Origin(IdOf(*icon)), target) << way.how;
        way.record();
        EXPECT_EQ(GetPrivateProfileString("Allgemeines", "X", "", 80, install.settingsFile()),
                  std::to_string(target.x()))
            << way.how;
        EXPECT_EQ(GetPrivateProfileString("Allgemeines", "Y", "", 80, install.settingsFile()),
                  std::to_string(target.y()))
            << way.how;
    }
}

}  // namespace
}  // namespace klw

int main(int argc, char** argv) {
    return klw::testing::RunUnderX(argc, argv);
}
