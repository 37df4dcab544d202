#pragma once

#include <memory>

#include "application.h"

namespace klw {

class ClockWindow;
class LocalClock;
class LinuxProgramStarter;
class QtCursorService;
class QtColourChooser;
class DesktopNotifications;

// The application object "Klockwarden": one running copy per program file; its instance set-up
// creates the clock icon, always as the icon, whatever the program was started with.
class SchedulerApp : public Application {
  public:
    SchedulerApp();
    ~SchedulerApp() override;

    ClockWindow* Window() const { return window_.get(); }

  protected:
    void InitInstance() override;

  private:
    std::unique_ptr<LocalClock> clock_;
    std::unique_ptr<LinuxProgramStarter> programs_;
    std::unique_ptr<QtCursorService> cursors_;
    std::unique_ptr<QtColourChooser> colours_;
    std::unique_ptr<DesktopNotifications> notifications_;
    std::unique_ptr<ClockWindow> window_;
};

}  // namespace klw
