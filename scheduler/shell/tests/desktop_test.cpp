// The scheduler among the windows of a desktop: on an X display with a real window manager
// (scripts/with_window_manager.sh runs these tests under Xvfb and openbox). What is checked is
// what the window system itself holds (window state, frame, position), read over a connection of
// the test's own. CTest runs them at the scale factors 1, 1.5 and 2 as well, and under IceWM and
// xfwm4: the X server counts device pixels, the program logical ones (device pixels divided by
// the scale).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cmath>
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

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace klw {
namespace {

namespace fs = std::filesystem;

using testing::DesktopTest;
using testing::IdOf;
using testing::kWaitMs;
using testing::Managed;
using testing::XView;

constexpr int kSettleMs = 500;  // how long a window that stands still is watched
constexpr int kKeyMs = 150;     // between two key events, as a quick hand types

// Device pixels per logical pixel.
qreal Scale() {
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

// What the switcher test asks of the X server and the window manager, beside the shared view.
class SwitcherView {
  public:
    explicit SwitcherView(XView& x) : x_(x), display_(x.display()) {}

    Window ActiveWindow() const {
        const auto values =
            x_.Property(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return values.empty() ? None : static_cast<Window>(values[0]);
    }

    // The name the window manager gives itself ("Openbox", "IceWM ...", "Xfwm4").
    std::string WindowManagerName() const {
        const auto check =
            x_.Property(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        if (check.empty()) {
            return {};
        }
        std::string name;
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, static_cast<Window>(check[0]), x_.Intern("_NET_WM_NAME"),
                               0, 256, False, x_.Intern("UTF8_STRING"), &actualType, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            name.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
        return name;
    }

    // Asks the window manager to activate the window, as a pager does.
    void Activate(Window window) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = x_.Intern("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // from a pager
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, DefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display_);
    }

    // An ordinary window of the test's own that takes the focus, shown and managed.
    Window ShowNormalWindow() const {
        XSetWindowAttributes attributes{};
        const Window window =
            XCreateWindow(display_, DefaultRootWindow(display_), 300, 300, 120, 80, 0,
                          CopyFromParent, InputOutput, CopyFromParent, 0, &attributes);
        XStoreName(display_, window, "Nachbar");
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(display_, window, &hints);
        XMapWindow(display_, window);
        XFlush(display_);
        EXPECT_TRUE(QTest::qWaitFor([&] { return x_.WmState(window) == NormalState; }, kWaitMs));
        return window;
    }

    // Presses the keys in order and lets them go in reverse order, as a user's fingers do. The
    // window managers grab their keys on the server, so the keys come through the XTEST device.
    void PressKeys(std::initializer_list<KeySym> keys) const {
        for (const KeySym key : keys) {
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
            XFlush(display_);
            QTest::qWait(kKeyMs);
        }
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *key), False, CurrentTime);
            XFlush(display_);
            QTest::qWait(kKeyMs);
        }
    }

  private:
    XView& x_;
    Display* display_;
};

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
        [&] { icon->DropFiles({QStringLiteral("/usr/bin/true")}); },  // the entry editor
        [&] {
            SettingsForm form = icon->Settings();
            bool changed = false;
            RunSettingsDialogFor(*icon, form, changed);
        },
        [&] { icon->SysCommand(CmdAbout); },
    };
    const QSize screen = x.Screen();
    // A window stands on whole logical pixels, and its frame need not be whole ones.
    const int slack = static_cast<int>(std::ceil(Scale()));
    for (const auto& open : openers) {
        WithModal(open, [&](QWidget* modal) {
            QRect frame;
            const auto centred = [&] {
                frame = x.Frame(IdOf(*modal));
                return std::abs(frame.left() - (screen.width() - frame.width()) / 2) <= slack &&
                       std::abs(frame.top() - (screen.height() - frame.height()) / 2) <= slack;
            };
            const std::string name = modal->windowTitle().toStdString();
            EXPECT_TRUE(QTest::qWaitFor(centred, kWaitMs))
                << name << " stands at " << frame.x() << "," << frame.y() << " " << frame.width()
                << "x" << frame.height();
            // And stays there once the window manager has framed it.
            QTest::qWait(kSettleMs);
            EXPECT_TRUE(centred()) << name << " moved on to " << frame.x() << "," << frame.y();
        });
    }
}

// Moves the icon as a user's drag does, to a place in device pixels, and waits until the server
// has it there: the program's own idea of its place stays old.
void MoveByWindowManager(const XView& x, const QWidget& icon, QPoint target) {
    x.Move(IdOf(icon), target.x(), target.y());
    for (int i = 0; i < kWaitMs && x.Origin(IdOf(icon)) != target; ++i) {
        usleep(1000);
    }
    ASSERT_EQ(x.Origin(IdOf(icon)), target);
}

// The remembered position is where the window system has the icon, also when the program has
// not yet heard of its last move, in logical pixels as the program places its windows.
TEST_F(DesktopTest, RememberedPositionIsTheWindowSystemsOwn) {
    install.WriteSettings("[Allgemeines]\r\nProtokoll=Nein\r\nBenutzerXY=Ja\r\nX=8\r\nY=100\r\n");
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
        // Device pixels that are whole logical pixels at the scales 1, 1.5 and 2.
        const QPoint target(120 + 48 * step, 240 + 30 * step);
        ++step;
        MoveByWindowManager(x, *icon, target);
        way.record();
        const QPoint logical = (QPointF(target) / Scale()).toPoint();
        EXPECT_EQ(GetPrivateProfileString("Allgemeines", "X", "", 80, install.settingsFile()),
                  std::to_string(logical.x()))
            << way.how;
        EXPECT_EQ(GetPrivateProfileString("Allgemeines", "Y", "", 80, install.settingsFile()),
                  std::to_string(logical.y()))
            << way.how;
    }
}

// A remembered position brings the icon back where it stood when it was saved.
TEST_F(DesktopTest, TheIconComesBackWhereItWasRemembered) {
    install.WriteSettings("[Allgemeines]\r\nProtokoll=Nein\r\nBenutzerXY=Ja\r\nX=8\r\nY=100\r\n");
    const QPoint target(312, 270);
    {
        auto icon = ShowIcon();
        MoveByWindowManager(x, *icon, target);
        icon->PaintIcon();
    }
    auto again = ShowIcon(QPoint(8, 8));
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.Origin(IdOf(*again)) == target; }, kWaitMs))
        << "stands at " << x.Origin(IdOf(*again)).x() << "," << x.Origin(IdOf(*again)).y();
}

// Keyboard users reach the clock with the window manager's switcher, as they reached a program
// shown as an icon on the original desktop: to the window managers it is an ordinary window,
// not a utility window (xfwm4 makes those skip the task bar and leaves them out of its
// switcher). Once it is active, the Menu key opens its window menu.
TEST_F(DesktopTest, TheWindowManagersSwitcherReachesTheIcon) {
    auto icon = ShowIcon();
    SwitcherView view(x);
    const Window neighbour = view.ShowNormalWindow();
    for (const Window window : {IdOf(*icon), neighbour}) {
        // Asked again while the window manager may still be taking the window on.
        bool active = false;
        for (int attempt = 0; attempt < kWaitMs / 500 && !active; ++attempt) {
            view.Activate(window);
            active = QTest::qWaitFor([&] { return view.ActiveWindow() == window; }, 500);
        }
        ASSERT_TRUE(active) << "window " << window << " not activated";
    }
    // Alt+Tab goes back to the window that was active before.
    view.PressKeys({XK_Alt_L, XK_Tab});
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.ActiveWindow() == IdOf(*icon); }, kWaitMs))
        << view.WindowManagerName() << " activated " << view.ActiveWindow();

    bool menuShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menuShown = true;
            menu->close();
        }
    });
    poll.start(5);
    view.PressKeys({XK_Menu});
    EXPECT_TRUE(QTest::qWaitFor([&] { return menuShown; }, kWaitMs));
    XDestroyWindow(x.display(), neighbour);
    XFlush(x.display());
}

}  // namespace
}  // namespace klw

int main(int argc, char** argv) {
    return klw::testing::RunUnderX(argc, argv);
}
