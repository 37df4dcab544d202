#pragma once

#include <memory>
#include <string>

#include "application.h"
#include "file_locations.h"

namespace klw {

class ClockWindow;
class LocalClock;
class LinuxProgramStarter;
class QtCursorService;
class QtColourChooser;
class DesktopNotifications;
class EndSignals;

// The application object "Klockwarden": one running copy per list file, whichever program file
// runs it; its instance set-up creates the clock icon, always as the icon, whatever the program
// was started with. SIGTERM, SIGHUP and SIGINT end it as its menu's close does.
class SchedulerApp : public Application {
  public:
    SchedulerApp();
    ~SchedulerApp() override;

    ClockWindow* Window() const { return window_.get(); }

  protected:
    void InitInstance() override;
    void ExitInstance() override;

  private:
    SchedulerApp(Environment environment, std::string modulePath);

    Environment environment_;
    std::string modulePath_;
    std::unique_ptr<LocalClock> clock_;
    std::unique_ptr<LinuxProgramStarter> programs_;
    std::unique_ptr<QtCursorService> cursors_;
    std::unique_ptr<QtColourChooser> colours_;
    std::unique_ptr<DesktopNotifications> notifications_;
    std::unique_ptr<ClockWindow> window_;
    std::unique_ptr<EndSignals> endSignals_;
};

}  // namespace klw
