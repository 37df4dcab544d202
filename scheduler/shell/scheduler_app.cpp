/*
 * Builds the program's services and its clock window and ties them to the application's life
 * cycle. The constructors settle the lock path and the services that last the whole run;
 * InitInstance hands the window plain pointers to them, connects the end signals, then creates,
 * places and presents the window. ExitInstance lets the window finish.
 */
#include "scheduler_app.h"

#include <QGuiApplication>
#include <QScreen>

#include "clock_window.h"
#include "colour_dialog.h"
#include "desktop_notifications.h"
#include "desktop_windows.h"
#include "end_signals.h"
#include "file_locations.h"
#include "local_clock.h"
#include "program_start.h"
#include "qt_services.h"
#include "scheduler_dialogs.h"

namespace klw {
namespace {

constexpr int kIconMargin = 8;

// Where an icon without a remembered position goes: the bottom left of the screen, where the
// original platform lined up its icons.
QPoint DefaultIconPlace(const QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {kIconMargin, kIconMargin};
    }
    const QRect area = screen->availableGeometry();
    // QRect's bottom() is the last row inside the area, hence the + 1: with rows 0 to 1079 and a
    // window 36 high, y is 1080 - 36 - 8 = 1036.
    return {area.left() + kIconMargin, area.bottom() + 1 - window.height() - kIconMargin};
}

}  // namespace

SchedulerApp::SchedulerApp() : SchedulerApp(ProcessEnvironment(), ModuleFilePath()) {}

// The base is initialised first, so the lock path is worked out from both parameters before they
// are moved into the members.
SchedulerApp::SchedulerApp(Environment environment, std::string modulePath)
    : Application("Klockwarden",
                  InstanceLockPath(ProgramFilesOf(modulePath, environment).listFile, environment)),
      environment_(std::move(environment)),
      modulePath_(std::move(modulePath)),
      clock_(std::make_unique<LocalClock>()),
      programs_(std::make_unique<LinuxProgramStarter>()),
      cursors_(std::make_unique<QtCursorService>()),
      notifications_(std::make_unique<DesktopNotifications>()) {}

// Defined here because the unique_ptr members need their complete types, which the header only
// declares. The window is destroyed before the services it points to.
SchedulerApp::~SchedulerApp() = default;

void SchedulerApp::InitInstance() {
    ClockWindowSetup setup;
    setup.environment = environment_;
    setup.modulePath = modulePath_;
    setup.firstInstance = FirstInstance();

    // The colour dialog opens over the whole screen, as the icon is too small to own it.
    colours_ = std::make_unique<QtColourChooser>(nullptr);
    ClockWindowServices services;
    services.clock = clock_.get();
    services.programs = programs_.get();
    services.cursors = cursors_.get();
    services.colours = colours_.get();
    services.openExecutionList = &OpenExecutionListFor;
    services.runSettingsDialog = &RunSettingsDialogFor;
    services.canSwitchTasks = &CanSwitchWindows;
    services.openTaskList = &OpenTaskListFor;
    services.notifications = notifications_.get();

    window_ = std::make_unique<ClockWindow>(setup, std::move(services));
    // The handler uses window_, so the window must exist first; endSignals_ is declared after it
    // and therefore destroyed before it.
    endSignals_ = std::make_unique<EndSignals>([this] { window_->EndRun(true); });
    if (!window_->Create()) {
        Quit(0);
        return;
    }
    if (window_->Settings().RememberIconPosition == 0) {
        window_->move(DefaultIconPlace(*window_));
    }
    window_->Present();
}

void SchedulerApp::ExitInstance() {
    window_->Finish();
}

}  // namespace klw
