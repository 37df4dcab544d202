#pragma once

// The scheduler's main window: the clock icon. It never opens; it lives as a small frameless
// window of 36 x 36 pixels that shows the clock, runs the due-run dispatcher every second, and
// offers the program's commands in its window menu. It owns everything that lives for the run:
// the entry list and the file names (in SchedulerState), the settings, the palette, the icon
// position and the clock's drawing state.
//
// The events of the original platform map onto it as follows:
//   construction        ClockWindow()       file names, first start, settings, list file
//   WM_CREATE           Create()            instance check, about box, menus, timer
//   WM_SIZE             SizeChanged()       ranges, remembered position, first drawing
//   WM_TIMER            Tick()              RunDueEntries, then PaintClock
//   WM_PAINTICON        PaintIcon()         a repaint the system asked for; X and Y saved
//   WM_SYSCOMMAND       SysCommand()        window-menu commands
//   WM_QUERYOPEN        QueryOpen()         a double click: the execution list
//   WM_DROPFILES        DropFiles()         one execution list per file

#include <QPixmap>
#include <QPoint>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clock_face.h"
#include "clock_tray.h"
#include "colour_choice.h"
#include "desktop_notifications.h"
#include "file_locations.h"
#include "menu_commands.h"
#include "platform.h"
#include "qt_services.h"
#include "scheduler_state.h"
#include "settings_form.h"
#include "settings_store.h"
#include "window_menu.h"

namespace klw {

inline constexpr const char* kAlreadyRunningText = "Der Klockwarden ist bereits aktiv !";
inline constexpr const char* kNoTimerText = "Kein freier Timer vorhanden";

class ClockWindow;

// What the window calls on the outside: the platform services and the dialogs. The program
// gives the real ones (SchedulerApp); tests give doubles.
struct ClockWindowServices {
    ClockService* clock = nullptr;
    ProgramStarter* programs = nullptr;
    CursorService* cursors = nullptr;
    ColourChooser* colours = nullptr;
    MessageBoxService* boxes = nullptr;  // none: Qt's boxes, owned by the window

    // The execution list, with a proposed command line or an empty one.
    std::function<void(ClockWindow&, const std::string& proposedCommand)> openExecutionList;
    // The settings dialog on the form: its result (1 confirmed), or -1 when it could not be
    // created. `settingsChanged` reports whether a value changed.
    std::function<int(ClockWindow&, SettingsForm& form, bool& settingsChanged)> runSettingsDialog;
    // The about box; none: the window's own.
    std::function<void(ClockWindow&)> showAbout;
    // The task list of "Wechseln zu...", and whether the desktop offers one now; none: the
    // command is greyed.
    std::function<bool()> canSwitchTasks;
    std::function<void(ClockWindow&)> openTaskList;
    // Due messages also as desktop notifications while the tray form is chosen; none: none.
    NotificationSender* notifications = nullptr;
};

struct ClockWindowSetup {
    Environment environment;
    std::string modulePath;  // the running program file
    bool firstInstance = true;
};

class ClockWindow : public QWidget {
    Q_OBJECT
  public:
    ClockWindow(const ClockWindowSetup& setup, ClockWindowServices services);
    ~ClockWindow() override;

    // The set-up after the window exists. False when the window is to be destroyed (another
    // instance runs, or no timer can be had); the box has been shown then.
    bool Create();
    // Shows the clock where the settings want it: in the panel's tray where the tray form is
    // chosen and a tray takes it, else as the icon window. Each minute and after a confirmed
    // settings dialog it looks again, so a panel that starts late, ends or starts again is
    // followed.
    void Present();
    bool InTray() const { return tray_ != nullptr; }
    const ClockTray* Tray() const { return tray_.get(); }

    void SizeChanged();
    void Tick();
    void PaintIcon();
    void SysCommand(unsigned command);
    void QueryOpen();
    void DropFiles(const QStringList& paths);
    void ShowAbout();
    // Ends the program as its menu's close does; by a signal (a logout), no box may wait.
    void EndRun(bool bySignal);
    // After the event loop: what the list file lacks is saved, the journal of its saves goes.
    void Finish();
    // The execution list, with file dropping off while it is open.
    void OpenExecutionList(const std::string& proposedCommand);

    SchedulerState& State() { return state_; }
    SettingsForm& Settings() { return state_.Settings; }
    ClockPalette& Palette() { return palette_; }
    IconPosition& RememberedPosition() { return iconPosition_; }
    const ClockFace& Face() const { return face_; }
    const WindowMenu& Menu() const { return menu_; }
    const SettingsFiles& Files() const { return files_; }
    bool FirstStart() const { return firstStart_; }
    bool TimerRunning() const { return clockTimer_ != 0; }
    MessageBoxService& Boxes();
    CursorService& Cursors() { return *services_.cursors; }
    ClockService& Clock() { return *services_.clock; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // Ends the run: no new run starts, and the event loops end.
    void StopRunning();
    void BuildWindowMenu();
    void ShowWindowMenu(const QPoint& globalPosition);
    void ChooseSettings();
    void ChooseColour(unsigned command);
    bool CanSwitchTasks() const;
    int MinuteOfDay();
    void ChooseHome();
    std::unique_ptr<QMenu> TrayMenu();
    void PaintTray();
    void FromTray(std::function<void()> request);
    void PaintClockNow();
    void RequestPaint();
    void PostTick();
    QPoint IconOrigin() const;
    void SaveIconPosition();

    ClockWindowServices services_;
    QtMessageBoxService ownBoxes_;
    NotifyingBoxes messageBoxes_;  // the boxes of the schedule's runs
    SchedulerState state_;
    SettingsFiles files_;
    bool firstInstance_ = true;
    bool firstStart_ = false;
    ClockPalette palette_;
    IconPosition iconPosition_;
    CustomColours customColours_;
    ClockFace face_;
    ClockFace trayFace_;
    std::unique_ptr<ClockTray> tray_;
    int lastMinute_ = -1;  // the minute of the day the last tick saw
    WindowMenu menu_;
    QPixmap mainIcon_;
    int clockTimer_ = 0;
    bool tickPending_ = false;
    bool endedBySignal_ = false;
    bool ownPaint_ = false;
    bool sized_ = false;
    QPoint dragOffset_;
    bool dragging_ = false;
    bool dragMoved_ = false;
};

}  // namespace klw
