#include "clock_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <filesystem>

#include "about_box.h"
#include "autostart_entry.h"
#include "code_page_1252.h"
#include "due_run_dispatcher.h"
#include "entry_editor_dialog.h"
#include "icons.h"
#include "list_file.h"
#include "list_file_writer.h"
#include "list_save.h"
#include "profile_file.h"
#include "window_frames.h"

namespace klw {
namespace {

constexpr int kIconSize = 36;
constexpr const char* kInformationCaption = "Klockwarden - Fehlerinformation";
constexpr int kClockTimerPeriodMs = 1000;

Platform PlatformOf(const ClockWindowServices& s, MessageBoxService& boxes) {
    return Platform{*s.clock, boxes, *s.cursors, *s.programs};
}

// To assistive technology the icon is a window whose name tells the time.
QAccessibleInterface* AccessibleClockWindow(const QString&, QObject* object) {
    auto* window = qobject_cast<ClockWindow*>(object);
    return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

// "Klockwarden, 14:32": the icon's name to assistive technology, and the tray's tooltip.
QString NameWithTime(const DateTime& now) {
    return QStringLiteral("Klockwarden, %1:%2")
        .arg(now.Hour, 2, 10, QLatin1Char('0'))
        .arg(now.Minute, 2, 10, QLatin1Char('0'));
}

// The services the window cannot do without; a missing one is a programming error.
ClockWindowServices Checked(ClockWindowServices services) {
    Q_ASSERT(services.clock && services.programs && services.cursors && services.colours);
    return services;
}

}  // namespace

ClockWindow::ClockWindow(const ClockWindowSetup& setup, ClockWindowServices services)
    : services_(Checked(std::move(services))),
      ownBoxes_(this),
      messageBoxes_(
          services_.boxes ? *services_.boxes : ownBoxes_, *services_.clock,
          [this] { return state_.Settings.ShowInTray != 0; }, services_.notifications),
      state_(PlatformOf(services_, messageBoxes_)),
      firstInstance_(setup.firstInstance),
      mainIcon_(HauptIconXpm()) {
    // The title is the icon's label.
    setWindowTitle(QStringLiteral("Klockwarden"));
    static const bool accessible = (QAccessible::installFactory(&AccessibleClockWindow), true);
    (void)accessible;
    // An ordinary window to the window managers, so their switchers (Alt+Tab) reach it as the
    // original desktop's reached a program shown as an icon; a tool window would be a utility
    // window, which xfwm4 leaves out of its switcher and task bars leave out of their lists.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(kIconSize, kIconSize);
    trayFace_.SetClientSize(kIconSize, kIconSize);
    setWindowIcon(QIcon(mainIcon_));
    // It stays on the screen whatever happens to its dialogs, and comes back when minimised.
    MarkAsIcon(*this);
    KeepRestored(*this);

    // File names from the program file's path.
    const ProgramFileNames names = ProgramFilesOf(setup.modulePath, setup.environment);
    if (!ListFileBesideProgram(setup.modulePath)) {
        MakeDataDirectory(DataDirectory(setup.environment));
    }
    state_.ListFilePath = names.listFile.string();
    state_.LogFilePath = names.logFile.string();
    const std::filesystem::path windowsDirectory = WindowsDirectory(setup.environment);
    files_.windowsDirectory = windowsDirectory;
    files_.settingsFile = windowsDirectory / names.settingsFileName;
    files_.modulePath = setup.modulePath;
    files_.autostartEntry =
        AutostartEntryPath(AutostartDirectory(setup.environment), setup.modulePath);

    // No settings file yet: a first start, which shows the about box.
    std::error_code error;
    firstStart_ = !std::filesystem::exists(files_.settingsFile, error);

    LoadSettings(state_.Settings, palette_, iconPosition_, files_.settingsFile);
    if (firstInstance_) {
        RecoverListFile(state_.ListFilePath);  // what a crash kept from the list file
    }
    const LocalMoment now = Clock().Now(true);
    state_.Entries = LoadEntryList(state_.ListFilePath, now.moment, &state_.ListDamage);
    // The catch-up of the start counts as the last tick: the time the boxes of the start stay
    // open (before the timer runs) is then a gap like any other.
    state_.LastTick = ReadingOf(now);
}

ClockWindow::~ClockWindow() {
    if (clockTimer_ != 0) {
        killTimer(clockTimer_);
        clockTimer_ = 0;
    }
    Cursors().Set(CursorShape::Arrow);
}

MessageBoxService& ClockWindow::Boxes() {
    return services_.boxes != nullptr ? *services_.boxes : ownBoxes_;
}

bool ClockWindow::Create() {
    if (!firstInstance_) {
        Boxes().Show(kAlreadyRunningText, kExecutionErrorCaption, mb::kIconStop | mb::kOk);
        return false;
    }
    // Only the first instance touches the files: what saves killed midway left is removed, a
    // damaged list file kept and reported.
    for (const std::filesystem::path& file :
         {std::filesystem::path(state_.ListFilePath), files_.settingsFile,
          SystemProfilePath(files_.windowsDirectory), files_.autostartEntry}) {
        RemoveInterruptedSaves(file.string());
    }
    ReportListFileDamage(state_.ListDamage, state_.ListFilePath, Boxes());
    setAcceptDrops(true);
    if (firstStart_) {
        ShowAbout();
    }
    if (state_.Ending) {
        return false;  // ended (a signal) while a box of the start was open
    }
    clockTimer_ = startTimer(kClockTimerPeriodMs);
    if (clockTimer_ == 0) {
        Boxes().Show(kNoTimerText, kExecutionErrorCaption, mb::kIconStop | mb::kOk);
        return false;
    }
    BuildWindowMenu();
    return true;
}

void ClockWindow::BuildWindowMenu() {
    WindowMenu colours;
    colours.AppendCommand(CmdHourColour, QStringLiteral("Stundenzeiger"));
    colours.AppendCommand(CmdMinuteColour, QStringLiteral("Minutenzeiger"));
    colours.AppendCommand(CmdSecondColour, QStringLiteral("Sekundenzeiger"));
    colours.AppendCommand(CmdBackgroundColour, QStringLiteral("Hintergrund"));
    WindowMenu settings;
    settings.AppendCommand(CmdSettings, QStringLiteral("Allgemeines"));
    settings.AppendPopup(QStringLiteral("Farben"), std::move(colours));

    menu_ = WindowMenu::Standard();
    menu_.AppendSeparator();
    menu_.AppendPopup(QStringLiteral("Einstellung"), std::move(settings));
    menu_.AppendCommand(CmdExecutionList, QStringLiteral("Ausführungsliste"));
    menu_.AppendSeparator();
    menu_.AppendCommand(CmdAbout, QStringLiteral("Über Klockwarden"));
    // Restore, Size, Minimize, Maximize and the separator after them go, so that Move, Close
    // and Switch To remain. By command rather than by position, so a change of the standard
    // menu cannot take the wrong items.
    for (const unsigned command : {sc::kRestore, sc::kSize, sc::kMinimize, sc::kMaximize}) {
        menu_.DeleteByCommand(command);
    }
    menu_.DeleteSeparatorBefore(sc::kClose);
}

int ClockWindow::MinuteOfDay() {
    const DateTime now = Clock().Now(false).moment;
    return now.Hour * 60 + now.Minute;
}

void ClockWindow::Present() {
    lastMinute_ = MinuteOfDay();
    if (!sized_) {
        // The ranges and the first drawing, which a window that is never shown would miss.
        sized_ = true;
        SizeChanged();
    }
    ChooseHome();
    if (!tray_) {
        show();
    }
}

void ClockWindow::ChooseHome() {
    const bool inTray = state_.Settings.ShowInTray != 0 && ClockTray::Available();
    if (inTray == (tray_ != nullptr)) {
        return;
    }
    if (inTray) {
        tray_ =
            std::make_unique<ClockTray>(TrayMenu(), [this] { FromTray([this] { QueryOpen(); }); });
        PaintTray();
        hide();
    } else {
        tray_.reset();
        show();
    }
}

std::unique_ptr<QMenu> ClockWindow::TrayMenu() {
    WindowMenu menu = menu_;
    menu.EnableCommand(sc::kMove, false);  // nothing to move in a tray
    menu.EnableCommand(sc::kTaskList, CanSwitchTasks());
    auto shown = menu.ToQMenu(
        nullptr, [this](unsigned command) { FromTray([this, command] { SysCommand(command); }); });
    connect(shown.get(), &QMenu::aboutToShow, this,
            [this] { tray_->EnableCommand(sc::kTaskList, CanSwitchTasks()); });
    return shown;
}

void ClockWindow::FromTray(std::function<void()> request) {
    // After the tray's own handling, as the system posts a command. The tray reaches the program
    // also while one of its modal windows is open, which a click on the icon window cannot: that
    // window is brought forward instead.
    QTimer::singleShot(0, this, [request = std::move(request)] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
            return;
        }
        request();
    });
}

void ClockWindow::PaintTray() {
    const DateTime now = Clock().Now(false).moment;
    // Without the second hand: the tray's picture changes once a minute.
    SettingsForm form = state_.Settings;
    form.ShowSecondHand = 0;
    trayFace_.ForceFullRedraw();
    trayFace_.PaintClock(form, palette_, ClockTime{now.Hour, now.Minute, 0});
    tray_->SetPicture(state_.Settings.ShowClock != 0 ? trayFace_.WindowDC() : mainIcon_.toImage(),
                      NameWithTime(now));
}

void ClockWindow::SizeChanged() {
    const QRect screen = this->screen() != nullptr ? this->screen()->geometry() : QRect();
    face_.SetClientSize(width(), height());
    SetSettingsRanges(state_.Settings, face_.RadiusLimit());
    if (state_.Settings.RememberIconPosition != 0) {
        // Kept on the screen to the right and below; a negative position is used as it is.
        if (iconPosition_.X + width() > screen.width()) {
            iconPosition_.X = static_cast<std::int16_t>(screen.width() - width());
        }
        if (iconPosition_.Y + height() > screen.height()) {
            iconPosition_.Y = static_cast<std::int16_t>(screen.height() - height());
        }
        move(iconPosition_.X, iconPosition_.Y);
    }
    if (state_.Settings.ShowClock != 0) {
        PaintClockNow();
    } else {
        RequestPaint();
    }
}

void ClockWindow::Tick() {
    const Dispatch dispatch = RunTick(state_);
    PaintClockNow();
    // Once a minute: the tray's picture, and whether a tray came or went.
    const int minute = MinuteOfDay();
    if (minute != lastMinute_) {
        lastMinute_ = minute;
        ChooseHome();
        if (tray_) {
            PaintTray();
        }
    }
    if (dispatch == Dispatch::Paused) {
        PostTick();  // the rest at once, once the events that came meanwhile are handled
    }
}

void ClockWindow::PostTick() {
    // The tick runs from the event queue, not inside the timer's own handler: a timer does not
    // fire again while its handler runs, and the dispatcher's boxes must see the next ticks.
    if (tickPending_) {
        return;
    }
    tickPending_ = true;
    QTimer::singleShot(0, this, [this] {
        tickPending_ = false;
        Tick();
    });
}

void ClockWindow::EndRun(bool bySignal) {
    endedBySignal_ = endedBySignal_ || bySignal;
    SysCommand(sc::kClose);
    // A window not shown yet (a box of the start waits) or not at all (the tray form) gets no
    // close event; the end waits for no box that nobody may answer.
    if (!state_.Ending) {
        StopRunning();
    }
}

void ClockWindow::Finish() {
    // A box cannot be answered at a logout: then a failed save is given up without one.
    HeldBackBoxes none;
    FinishListFile(state_, endedBySignal_ ? static_cast<MessageBoxService&>(none) : Boxes());
}

void ClockWindow::PaintClockNow() {
    const LocalMoment now = Clock().Now(true);
    const QString name = NameWithTime(now.moment);
    if (name != accessibleName()) {
        setAccessibleName(name);  // once a minute, which assistive technology hears of
    }
    face_.PaintClock(state_.Settings, palette_,
                     ClockTime{now.moment.Hour, now.moment.Minute, now.moment.Second});
    RequestPaint();
}

void ClockWindow::RequestPaint() {
    ownPaint_ = true;
    update();
}

void ClockWindow::PaintIcon() {
    face_.ForceFullRedraw();
    PaintClockNow();
    if (state_.Settings.RememberIconPosition != 0 && !tray_) {
        SaveIconPosition();
    }
}

QPoint ClockWindow::IconOrigin() const {
    // Where the window system has the icon now, not where Qt last heard it was.
    return ScreenOrigin(*this);
}

void ClockWindow::SaveIconPosition() {
    // The file gets the position the icon has now; the remembered one in memory stays.
    const QPoint origin = IconOrigin();
    WriteIntSetting("Allgemeines", "X", origin.x(), files_.settingsFile);
    WriteIntSetting("Allgemeines", "Y", origin.y(), files_.settingsFile);
}

void ClockWindow::SysCommand(unsigned command) {
    switch (command) {
        case CmdSettings:
            ChooseSettings();
            break;
        case CmdExecutionList:
            OpenExecutionList({});
            break;
        case CmdAbout:
            ShowAbout();
            break;
        case CmdHourColour:
        case CmdMinuteColour:
        case CmdSecondColour:
        case CmdBackgroundColour:
            ChooseColour(command);
            break;
        case sc::kSize:
        case sc::kMaximize:
        case sc::kRestore:
            break;  // the icon stays an icon of its size
        case sc::kMove:
            if (windowHandle() != nullptr) {
                windowHandle()->startSystemMove();
            }
            break;
        case sc::kClose:
            close();
            break;
        case sc::kTaskList:
            if (CanSwitchTasks()) {
                services_.openTaskList(*this);
            }
            break;
        default:
            break;  // Minimize has nothing to do for the icon
    }
}

bool ClockWindow::CanSwitchTasks() const {
    return services_.openTaskList && services_.canSwitchTasks && services_.canSwitchTasks();
}

void ClockWindow::ChooseSettings() {
    bool settingsChanged = false;
    const int result = services_.runSettingsDialog
                           ? services_.runSettingsDialog(*this, state_.Settings, settingsChanged)
                           : -1;
    if (result < 0) {
        Boxes().Show("Fehlernummer: 1", kExecutionErrorCaption, mb::kIconStop | mb::kOk);
        close();
        return;
    }
    if (result == 1 && settingsChanged) {
        const QPoint origin = IconOrigin();
        SaveSettings(state_.Settings,
                     IconPosition{static_cast<std::int16_t>(origin.x()),
                                  static_cast<std::int16_t>(origin.y())},
                     files_, Cursors());
        // The whole icon is repainted with the new settings, as the system repaints it.
        PaintIcon();
        ChooseHome();
        if (tray_) {
            PaintTray();
        }
    }
}

void ClockWindow::ChooseColour(unsigned command) {
    if (ChooseItemColour(command, palette_, customColours_, files_.windowsDirectory,
                         *services_.colours, Boxes())) {
        SaveColours(palette_, files_.settingsFile, Cursors());
        face_.ForceFullRedraw();
        PaintClockNow();
        if (tray_) {
            PaintTray();
        }
    }
}

void ClockWindow::QueryOpen() {
    OpenExecutionList({});
}

void ClockWindow::DropFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        // Quoted when it holds blanks; a path the command field cannot hold is refused rather
        // than cut into one that does not exist.
        const PathCommand command = CommandFromPath(path);
        if (!command.refusal.empty()) {
            Boxes().Show(command.refusal, kInformationCaption, mb::kOk | mb::kIconStop);
            continue;
        }
        OpenExecutionList(command.command);
    }
}

void ClockWindow::OpenExecutionList(const std::string& proposedCommand) {
    if (!services_.openExecutionList) {
        return;
    }
    const bool accepted = acceptDrops();
    setAcceptDrops(false);
    services_.openExecutionList(*this, proposedCommand);
    setAcceptDrops(accepted);
}

void ClockWindow::ShowAbout() {
    if (services_.showAbout) {
        services_.showAbout(*this);
        return;
    }
    RunAboutBox(this);
}

void ClockWindow::paintEvent(QPaintEvent*) {
    if (!ownPaint_ && sized_) {
        // A repaint the window system asked for: the whole clock anew.
        PaintIcon();
    }
    ownPaint_ = false;
    QPainter painter(this);
    if (state_.Settings.ShowClock != 0 && !face_.WindowDC().isNull()) {
        painter.drawImage(0, 0, face_.WindowDC());
        return;
    }
    painter.fillRect(rect(), palette().window());
    painter.drawPixmap((width() - mainIcon_.width()) / 2, (height() - mainIcon_.height()) / 2,
                       mainIcon_);
}

void ClockWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sized_ = true;
    SizeChanged();
}

void ClockWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!sized_) {
        sized_ = true;
        SizeChanged();
    }
}

void ClockWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() != clockTimer_) {
        QWidget::timerEvent(event);
        return;
    }
    PostTick();
}

void ClockWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragMoved_ = false;
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
}

void ClockWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        const QPoint target = event->globalPosition().toPoint() - dragOffset_;
        if (target != frameGeometry().topLeft()) {
            move(target);
            dragMoved_ = true;
        }
    }
}

void ClockWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        if (dragMoved_) {
            // A moved icon is repainted at its new place, which records the position.
            PaintIcon();
        }
    }
}

void ClockWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        QueryOpen();
    }
}

void ClockWindow::keyPressEvent(QKeyEvent* event) {
    // Alt+Space, as the original platform opened the window menu; window managers mostly take
    // it themselves, so also the Menu key and Shift+F10, the keys of a context menu on Linux.
    const bool alone = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool shift = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
    if ((event->key() == Qt::Key_Space && (event->modifiers() & Qt::AltModifier)) ||
        (event->key() == Qt::Key_Menu && alone) || (event->key() == Qt::Key_F10 && shift)) {
        ShowWindowMenu(mapToGlobal(QPoint(0, height())));
        return;
    }
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        SysCommand(sc::kClose);
        return;
    }
    // Ctrl+Esc, the key the menu shows for "Wechseln zu...", where no window manager takes it.
    if (event->key() == Qt::Key_Escape &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        SysCommand(sc::kTaskList);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClockWindow::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard (on X the Menu key comes as this request) the menu opens at the icon.
    ShowWindowMenu(event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(0, height()))
                                                                  : event->globalPos());
}

void ClockWindow::ShowWindowMenu(const QPoint& globalPosition) {
    // Whether the desktop offers a task list can change with its window manager.
    menu_.EnableCommand(sc::kTaskList, CanSwitchTasks());
    const auto menu = menu_.ToQMenu(this, [this](unsigned command) {
        // Run the command after the menu has closed, as the system posts it.
        QTimer::singleShot(0, this, [this, command] { SysCommand(command); });
    });
    menu->exec(globalPosition);
}

void ClockWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void ClockWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    event->acceptProposedAction();
    // Handled after the drop has finished, so the source is not kept waiting.
    QTimer::singleShot(0, this, [this, paths] { DropFiles(paths); });
}

void ClockWindow::closeEvent(QCloseEvent* event) {
    // The list and the settings are saved when they change; what the list file still lacks is
    // saved by Finish, once the boxes and dialogs open now have closed. Runs in progress end
    // with their log line and save, and no new one starts.
    StopRunning();
    event->accept();
}

void ClockWindow::StopRunning() {
    state_.Ending = true;
    if (clockTimer_ != 0) {
        killTimer(clockTimer_);
        clockTimer_ = 0;
    }
    // Every event loop ends, also those of the boxes and dialogs open now (quit would first ask
    // each window to close, and a modal box stays). Outside any loop there is none to end: Qt
    // would keep the request, and the next box or menu would close as soon as it opened.
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(0);
    }
}

}  // namespace klw
