#pragma once

// The clock window as the program shows it on an X display under a window manager, for the
// tests that run there (scripts/with_window_manager.sh).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "clock_window.h"
#include "colour_dialog.h"
#include "desktop_windows.h"
#include "installation.h"
#include "scheduler_dialogs.h"
#include "test_doubles.h"

#include "x_view.h"  // Xlib last: its macros would clash with the names above

namespace klw::testing {

// The icon as the program shows it, with its files in a directory of their own.
class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(x.display(), nullptr) << "no X display";
        static const bool managing = x.WaitUntilManaging();
        ASSERT_TRUE(managing) << "the window manager takes no windows";
        // A settings file: no about box of a first start.
        install.WriteSettings("[Allgemeines]\r\nProtokoll=Nein\r\n");
    }

    // The services of the program, with doubles for the clock, the program start, the cursors
    // and the settings dialog.
    ClockWindowServices Services() {
        ClockWindowServices services;
        services.clock = &clock;
        services.programs = &starter;
        services.cursors = &cursors;
        services.colours = &colours;
        services.openExecutionList = &OpenExecutionListFor;
        services.runSettingsDialog = [this](ClockWindow&, SettingsForm& form, bool& changed) {
            form.RememberIconPosition = 1;
            changed = true;
            return 1;
        };
        services.canSwitchTasks = &CanSwitchWindows;
        services.openTaskList = &OpenTaskListFor;
        return services;
    }

    // Shown at the bottom left of the screen unless told otherwise (logical pixels, which are
    // device pixels divided by the scale factor).
    std::unique_ptr<ClockWindow> ShowIcon(std::optional<QPoint> place = std::nullopt) {
        const QPoint at =
            place.value_or(QPoint(8, QGuiApplication::primaryScreen()->geometry().height() - 44));
        auto window = std::make_unique<ClockWindow>(install.Setup(), Services());
        EXPECT_TRUE(window->Create());
        window->move(at);
        window->show();
        EXPECT_TRUE(Managed(x, *window));
        return window;
    }

    // Runs `open`, which opens a modal window, and `work` on that window once the window
    // manager shows it; a window the work left open is closed.
    void WithModal(const std::function<void()>& open, const std::function<void(QWidget*)>& work) {
        bool worked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (worked || modal == nullptr || !modal->isVisible()) {
                return;
            }
            worked = true;
            EXPECT_TRUE(Managed(x, *modal)) << modal->windowTitle().toStdString();
            work(modal);
            if (modal->isVisible()) {
                modal->close();
            }
        });
        poll.start(1);
        open();
        EXPECT_TRUE(worked);
    }

    XView x;
    Installation install;
    FixedClock clock;
    RecordingStarter starter;
    RecordingCursors cursors;
    QtColourChooser colours{nullptr};
};

// The main of a test program under X: the xcb platform on the display the tests run on; 77 (the
// tests' "skipped") without a display.
inline int RunUnderX(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "no DISPLAY: run these tests with scripts/with_window_manager.sh\n");
        return 77;
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace klw::testing
