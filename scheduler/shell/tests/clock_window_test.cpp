#include "clock_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "dispatcher_fixture.h"
#include "due_run_dispatcher.h"
#include "entry_editor_dialog.h"
#include "installation.h"
#include "list_file.h"
#include "profile_file.h"
#include "temp_dir.h"
#include "test_doubles.h"
#include "window_menu_driving.h"

namespace klw {
namespace {

using testing::Installation;
using testing::OpenedMenu;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class NoColours : public ColourChooser {
  public:
    std::optional<ColourValue> Choose(ColourValue, CustomColours&) override { return std::nullopt; }
};

void PutU16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutText(Bytes& b, const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
    b.insert(b.end(), 81 - text.size(), 0);
}

void PutMoment(Bytes& b, int day, int month, int year, int hour, int minute) {
    PutU16(b, 2000);
    for (int v : {day, month, year, hour, minute, 0}) {
        PutU16(b, static_cast<unsigned>(v));
    }
}

// One program entry (or message entry) on every weekday, daily, catch-up "letzte", as the list
// file holds it.
Bytes ListWithProgramEntry(const std::string& command, const DateTime& next, bool message = false) {
    Bytes b;
    PutU16(b, 1001);
    PutU16(b, 1);
    PutU16(b, 20);
    PutU16(b, 5);
    PutU16(b, 1000);
    PutText(b, "Sicherung");
    PutText(b, command);
    const std::uint8_t isMessage = message ? 1 : 0;
    b.insert(b.end(), {1, 1, 1, 1, 1, 1, 1, /*all*/ 0, /*last*/ 1, /*none*/ 0, isMessage,
                       static_cast<std::uint8_t>(1 - isMessage), /*icon*/ 0});
    PutU16(b, 1);  // count
    PutU16(b, 3);  // days
    PutMoment(b, 1, 5, 1996, 8, 0);
    PutMoment(b, 0, 0, 0, 0, 0);
    PutMoment(b, next.Day, next.Month, next.Year, next.Hour, next.Minute);
    return b;
}

class ClockWindowTest : public ::testing::Test {
  protected:
    ClockWindowServices Services() {
        ClockWindowServices s;
        s.clock = &clock;
        s.programs = &starter;
        s.cursors = &cursors;
        s.colours = &colours;
        s.boxes = &boxes;
        s.openExecutionList = [this](ClockWindow&, const std::string& proposed) {
            executionLists.push_back(proposed);
        };
        s.runSettingsDialog = [this](ClockWindow&, SettingsForm&, bool& settingsChanged) {
            ++settingsDialogs;
            settingsChanged = settingsChange;
            return settingsResult;
        };
        s.showAbout = [this](ClockWindow&) { ++aboutBoxes; };
        s.canSwitchTasks = [this] { return canSwitchTasks; };
        s.openTaskList = [this](ClockWindow&) { ++taskLists; };
        s.notifications = &notifications;
        return s;
    }

    Installation install;
    testing::FixedClock clock;
    testing::RecordingStarter starter;
    testing::RecordingCursors cursors;
    testing::RecordingBoxes boxes;
    NoColours colours;
    std::vector<std::string> executionLists;
    int settingsDialogs = 0;
    bool settingsChange = false;
    int settingsResult = 1;
    int aboutBoxes = 0;
    bool canSwitchTasks = true;
    int taskLists = 0;
    struct RecordingNotifications : NotificationSender {
        void Send(const QString& summary, const QString& body) override {
            sent.emplace_back(summary, body);
        }
        std::vector<std::pair<QString, QString>> sent;
    } notifications;
};

std::vector<QString> Texts(const WindowMenu& menu) {
    std::vector<QString> texts;
    for (int i = 0; i < menu.Count(); ++i) {
        const auto& item = menu.At(i);
        texts.push_back(item.kind == WindowMenu::Item::Kind::Separator ? QStringLiteral("-")
                                                                       : item.text);
    }
    return texts;
}

TEST_F(ClockWindowTest, WindowMenuKeepsMoveCloseSwitchToBeforeTheProgramsItems) {
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    const WindowMenu& menu = window.Menu();
    EXPECT_EQ(Texts(menu), (std::vector<QString>{"&Verschieben", "&Schließen\tAlt+F4", "-",
                                                 "&Wechseln zu...\tStrg+Esc", "-", "Einstellung",
                                                 "Ausführungsliste", "-", "Über Klockwarden"}));
    EXPECT_EQ(menu.At(6).command, CmdExecutionList);
    EXPECT_EQ(menu.At(8).command, CmdAbout);
    const WindowMenu& settings = *menu.At(5).popup;
    EXPECT_EQ(Texts(settings), (std::vector<QString>{"Allgemeines", "Farben"}));
    EXPECT_EQ(settings.At(0).command, CmdSettings);
    const WindowMenu& colours = *settings.At(1).popup;
    EXPECT_EQ(Texts(colours), (std::vector<QString>{"Stundenzeiger", "Minutenzeiger",
                                                    "Sekundenzeiger", "Hintergrund"}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(colours.At(i).command, static_cast<unsigned>(14 + i));
    }
}

TEST_F(ClockWindowTest, DueProgramEntryRunsAtTheFirstTickAndIsLoggedAndSaved) {
    install.WriteSettings("[Allgemeines]\r\nProtokoll=Ja\r\n");
    const Bytes list =
        ListWithProgramEntry("/usr/bin/true --flag", DateTime(6, 5, 1996, 12, 30, 0));
    WriteBytes(install.listFile(), list);
    clock.now = DateTime(6, 5, 1996, 12, 30, 5);
    clock.weekday = 1;

    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(window.State().ListFilePath, install.listFile().string());
    window.Tick();

    ASSERT_EQ(starter.calls.size(), 1u);
    EXPECT_EQ(starter.calls[0].commandLine, "/usr/bin/true --flag");
    EXPECT_EQ(starter.calls[0].showMode, kShowNormal);
    const Bytes log = ReadBytes(install.logFile());
    EXPECT_EQ(
        std::string(log.begin(), log.end()),
        "Klockwarden Protokolldatei\r\n\r\n  Mo 06.05.1996 12:30:00 P /usr/bin/true --flag\r\n");
    // The saved list holds the run: LastRun is the tick, NextRun the following day.
    const Bytes saved = ReadBytes(install.listFile());
    ASSERT_EQ(saved.size(), 8u + 223u);
    EXPECT_EQ(Bytes(saved.begin() + 8 + 195, saved.begin() + 8 + 203),
              (Bytes{0xD0, 0x07, 6, 0, 5, 0, 0xCC, 0x07}));
    EXPECT_EQ(Bytes(saved.begin() + 8 + 209, saved.begin() + 8 + 213), (Bytes{0xD0, 0x07, 7, 0}));

    window.Tick();  // the same minute: not due again
    EXPECT_EQ(starter.calls.size(), 1u);
}

// The schedule lies in the user's data directory, wherever the program runs from (a build
// directory, ~/.local/bin); only a list file the user put beside the program keeps it there.
TEST_F(ClockWindowTest, ScheduleLiesInTheDataDirectoryUnlessAListFileIsBesideTheProgram) {
    const fs::path data = install.dataDirectory();
    {
        ClockWindow window(install.Setup(), Services());
        EXPECT_EQ(window.State().ListFilePath, (data / "KLOCKWRD.DAT").string());
        EXPECT_EQ(window.State().LogFilePath, (data / "KLOCKWRD.LOG").string());
        EXPECT_TRUE(fs::is_directory(data));  // so that the first save finds it
    }
    std::ofstream(install.listFile());
    ClockWindow window(install.Setup(), Services());
    EXPECT_EQ(window.State().ListFilePath, install.listFile().string());
    EXPECT_EQ(window.State().LogFilePath, install.logFile().string());
}

// A list file with a damaged first record: the first instance keeps the file, says so once and
// runs the intact entry; a second instance changes nothing and reports nothing of it.
TEST_F(ClockWindowTest, DamagedListFileIsKeptAndReportedOnceByTheFirstInstance) {
    Bytes list = ListWithProgramEntry("/usr/bin/true", DateTime(6, 5, 1996, 12, 30, 0));
    const Bytes record(list.begin() + 8, list.end());
    list.insert(list.end(), record.begin(), record.end());
    list[2] = 2;     // two entries
    list[8] = 0x42;  // the first with a wrong id
    WriteBytes(install.listFile(), list);
    clock.now = DateTime(6, 5, 1996, 12, 30, 5);
    clock.weekday = 1;
    const fs::path kept = install.listFile().string() + ".defekt";
    {
        testing::RecordingBoxes secondBoxes;
        ClockWindowServices services = Services();
        services.boxes = &secondBoxes;
        ClockWindow second(install.Setup(false), services);
        EXPECT_FALSE(second.Create());
        EXPECT_EQ(secondBoxes.shown.size(), 1u);
        EXPECT_FALSE(fs::exists(kept));
    }

    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.substr(0, 10), "Die Datei ");
    EXPECT_NE(boxes.shown[0].text.find("Eintrag Nr. 1: Sicherung"), std::string::npos);
    EXPECT_EQ(boxes.shown[0].caption, "Klockwarden - Fehlerinformation");
    EXPECT_EQ(ReadBytes(kept), list);
    ASSERT_EQ(window.State().Entries.Count(), 1);
    window.Tick();
    window.Tick();
    EXPECT_EQ(starter.calls.size(), 1u);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(ReadBytes(install.listFile()).size(), 8u + 223u);
    EXPECT_EQ(ReadBytes(kept), list);
}

// Temporary files of saves killed midway, beside the list file and the settings files, are
// removed by the first instance when it starts; a second instance leaves them.
TEST_F(ClockWindowTest, FirstInstanceRemovesWhatInterruptedSavesLeft) {
    const fs::path leftovers[] = {
        install.dataDirectory() / ".KLOCKWRD.DAT.q7Zk2p",
        install.config() / "klockwarden" / ".KLOCKWRD.INI.Ab12Cd",
        install.config() / "klockwarden" / ".WIN.INI.x0x0x0",
        install.config() / "autostart" / ".klockwrd.desktop.LmNoPq",
    };
    fs::create_directories(install.config() / "autostart");
    fs::create_directories(install.dataDirectory());
    for (const fs::path& file : leftovers) {
        std::ofstream(file) << "halb";
    }
    {
        ClockWindow second(install.Setup(false), Services());
        EXPECT_FALSE(second.Create());
    }
    for (const fs::path& file : leftovers) {
        EXPECT_TRUE(fs::exists(file)) << file;
    }
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    for (const fs::path& file : leftovers) {
        EXPECT_FALSE(fs::exists(file)) << file;
    }
}

// A program entry on every weekday without catch-up, every `minutes` minutes from 8:00 on
// 6 May 1996.
ScheduleEntry NoCatchUpEntry(int minutes) {
    return testing::MakeEntry("/usr/bin/true", testing::Kind::Program, testing::CatchUp::None,
                              kMinutes, minutes, DateTime(6, 5, 1996, 8, 0, 0));
}

// A resume six hours later (the clock jumps between two ticks): an entry without catch-up does
// not replay the 72 runs it missed, it waits for its next moment.
TEST_F(ClockWindowTest, TickAfterAClockJumpSkipsWhatKeineEntriesMissed) {
    EntryList list;
    list.Append(NoCatchUpEntry(5));
    const Bytes bytes = EncodeEntryList(list);
    WriteBytes(install.listFile(), bytes);
    clock.now = DateTime(6, 5, 1996, 8, 0, 0);
    clock.weekday = 1;
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.Tick();
    ASSERT_EQ(starter.calls.size(), 1u);
    for (int second = 30; second < 35; ++second) {
        clock.now = DateTime(6, 5, 1996, 14, 0, second);
        window.Tick();
    }
    EXPECT_EQ(starter.calls.size(), 1u);
    EXPECT_EQ(window.State().Entries.At(0).NextRun, DateTime(6, 5, 1996, 14, 5, 0));
}

TEST_F(ClockWindowTest, SecondInstanceShowsItsBoxAndEndsWhileTheFirstGoesOn) {
    ClockWindow first(install.Setup(true), Services());
    ASSERT_TRUE(first.Create());
    testing::RecordingBoxes secondBoxes;
    ClockWindowServices services = Services();
    services.boxes = &secondBoxes;
    {
        ClockWindow second(install.Setup(false), services);
        EXPECT_FALSE(second.Create());
        EXPECT_FALSE(second.TimerRunning());
    }
    ASSERT_EQ(secondBoxes.shown.size(), 1u);
    EXPECT_EQ(secondBoxes.shown[0].text, "Der Klockwarden ist bereits aktiv !");
    EXPECT_EQ(secondBoxes.shown[0].caption, "Klockwarden - Ausf\xFChrungsfehler");
    EXPECT_EQ(secondBoxes.shown[0].style, mb::kIconStop);
    EXPECT_TRUE(first.TimerRunning());
    EXPECT_FALSE(fs::exists(install.dataDirectory() / "KLOCKWRD.DAT"));  // neither wrote a file
}

TEST_F(ClockWindowTest, RememberedPositionIsKeptOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct {
        int x, y;
        int expectedX, expectedY;
    } const cases[] = {
        {2000, 10, screen.width() - 36, 10},
        {-50, 20, -50, 20},
        {100, 5000, 100, screen.height() - 36},
    };
    for (const auto& c : cases) {
        install.WriteSettings("[Allgemeines]\r\nBenutzerXY=Ja\r\nX=" + std::to_string(c.x) +
                              "\r\nY=" + std::to_string(c.y) + "\r\n");
        ClockWindow window(install.Setup(), Services());
        ASSERT_TRUE(window.Create());
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.pos(), QPoint(c.expectedX, c.expectedY)) << c.x << "," << c.y;
        EXPECT_EQ(window.RememberedPosition().X, c.expectedX);
        EXPECT_EQ(window.Settings().HourStart.Low, -17);
        EXPECT_EQ(window.Settings().HourWidth.High, 10);
    }
}

TEST_F(ClockWindowTest, RestoreSizeAndMaximizeAreIgnored) {
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.show();
    QApplication::processEvents();
    const QRect before = window.geometry();
    for (unsigned command : {sc::kSize, sc::kMaximize, sc::kRestore}) {
        window.SysCommand(command);
    }
    QApplication::processEvents();
    EXPECT_EQ(window.geometry(), before);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(executionLists.empty());
    EXPECT_EQ(settingsDialogs, 0);
    EXPECT_TRUE(boxes.shown.empty());
}

// Alt+Space belongs to the window manager on Linux desktops; the window menu also opens with the
// Menu key and Shift+F10, the keys of a context menu there.
TEST_F(ClockWindowTest, KeysThatOpenTheWindowMenu) {
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.show();
    QApplication::processEvents();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    } cases[] = {
        {Qt::Key_Menu, Qt::NoModifier, true},   {Qt::Key_F10, Qt::ShiftModifier, true},
        {Qt::Key_Space, Qt::AltModifier, true}, {Qt::Key_F10, Qt::NoModifier, false},
        {Qt::Key_Space, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        QString opened;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                const QList<QAction*> actions = popup->actions();
                opened = actions.isEmpty() ? QStringLiteral("?") : actions.front()->text();
                popup->close();
            }
        });
        poll.start(1);
        // The menu runs its own loop until the poll closes it.
        QTest::keyClick(&window, c.key, c.modifiers);
        poll.stop();
        EXPECT_EQ(!opened.isEmpty(), c.opens) << c.key << " " << c.modifiers;
        if (c.opens) {
            EXPECT_EQ(opened, "&Verschieben");
        }
    }
    EXPECT_TRUE(executionLists.empty());
}

// Opened from the keyboard (the Menu key arrives as a context menu request on X) the menu opens
// at the icon, wherever the mouse is; by the mouse it opens where the click was.
TEST_F(ClockWindowTest, WindowMenuOpensAtTheIconFromTheKeyboard) {
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.move(100, 100);
    window.show();
    QApplication::processEvents();
    const struct {
        QContextMenuEvent::Reason reason;
        QPoint expected;
    } cases[] = {
        {QContextMenuEvent::Keyboard, window.mapToGlobal(QPoint(0, window.height()))},
        {QContextMenuEvent::Mouse, QPoint(300, 250)},
    };
    for (const auto& c : cases) {
        QPoint opened;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                opened = popup->pos();
                popup->close();
            }
        });
        poll.start(1);
        QContextMenuEvent event(c.reason, window.mapFromGlobal(QPoint(300, 250)), QPoint(300, 250));
        QApplication::sendEvent(&window, &event);
        poll.stop();
        EXPECT_EQ(opened, c.expected) << c.reason;
    }
}

TEST_F(ClockWindowTest, OpenRequestAndDroppedFilesRunTheExecutionList) {
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.QueryOpen();
    window.SysCommand(CmdExecutionList);
    window.DropFiles({"/opt/spiele/SOL.EXE", "/usr/bin/xterm", "/home/a/b c"});
    EXPECT_EQ(executionLists, (std::vector<std::string>{"", "", "/opt/spiele/SOL.EXE",
                                                        "/usr/bin/xterm", "\"/home/a/b c\""}));
    EXPECT_TRUE(window.acceptDrops());  // back on after each list
}

// A dropped path with blanks is quoted, so the program start finds the program; one that the
// command field cannot hold is refused with a German message instead of being cut into a path
// that does not exist, and the other files go on.
TEST_F(ClockWindowTest, DroppedPathsAreQuotedOrRefused) {
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    const QString tooLong = "/home/ute/" + QString(71, 'x');
    window.DropFiles({QString::fromUtf8("/home/ute/Mein Ordner \u00c4/Spiel \u00dcbung.sh"),
                      tooLong, "/usr/games/sol"});
    EXPECT_EQ(executionLists, (std::vector<std::string>{"\"/home/ute/Mein Ordner \xC4/Spiel \xDC"
                                                        "bung.sh\"",
                                                        "/usr/games/sol"}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, CommandFromPath(tooLong).refusal);
    EXPECT_EQ(boxes.shown[0].caption, "Klockwarden - Fehlerinformation");
    EXPECT_EQ(boxes.shown[0].style, mb::kOk | mb::kIconStop);
}

TEST_F(ClockWindowTest, FilesDroppedOnTheIconReachTheExecutionListInOrder) {
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/opt/spiele/SOL.EXE"), QUrl::fromLocalFile("/tmp/Gr\u00fcn"),
                  QUrl::fromLocalFile("/usr/bin/xterm")});
    // A drop reaches the widget the drag entered, as a window system delivers it.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QApplication::processEvents();
    // Command lines are code page 1252 text.
    EXPECT_EQ(executionLists,
              (std::vector<std::string>{"/opt/spiele/SOL.EXE", "/tmp/Gr\xFCn", "/usr/bin/xterm"}));
}

TEST_F(ClockWindowTest, TheRealTimerRunsTheDispatcher) {
    const Bytes list = ListWithProgramEntry("/usr/bin/true", DateTime(6, 5, 1996, 12, 30, 0));
    WriteBytes(install.listFile(), list);
    clock.now = DateTime(6, 5, 1996, 12, 30, 0);
    clock.weekday = 1;
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    EXPECT_TRUE(window.TimerRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !starter.calls.empty(); }, 5000));
}

// Assistive technology hears the clock by its time, which the window's name carries from each
// tick on; the window's title stays the icon's label.
TEST_F(ClockWindowTest, AccessibleNameTellsTheTime) {
    clock.now = DateTime(6, 5, 1996, 14, 32, 10);
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.show();
    QApplication::processEvents();
    QAccessibleInterface* clockFace = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(clockFace, nullptr);
    EXPECT_EQ(clockFace->role(), QAccessible::Window);
    EXPECT_EQ(clockFace->text(QAccessible::Name).toStdString(), "Klockwarden, 14:32");
    clock.now = DateTime(7, 5, 1996, 9, 5, 0);
    window.Tick();
    EXPECT_EQ(clockFace->text(QAccessible::Name).toStdString(), "Klockwarden, 09:05");
    EXPECT_EQ(window.windowTitle(), "Klockwarden");
}

TEST_F(ClockWindowTest, IconRepaintRecordsThePositionWhileItIsRemembered) {
    install.WriteSettings("[Allgemeines]\r\nBenutzerXY=Ja\r\nX=40\r\nY=50\r\n");
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.show();
    QApplication::processEvents();
    window.move(120, 90);  // moved by the user
    window.PaintIcon();
    EXPECT_EQ(GetPrivateProfileString("Allgemeines", "X", "", 80, install.settingsFile()), "120");
    EXPECT_EQ(GetPrivateProfileString("Allgemeines", "Y", "", 80, install.settingsFile()), "90");
    EXPECT_EQ(window.RememberedPosition().X, 40);  // the one in memory stays
}

TEST_F(ClockWindowTest, AboutBoxOnlyAtAFirstStart) {
    {
        ClockWindow window(install.Setup(), Services());
        EXPECT_TRUE(window.FirstStart());
        ASSERT_TRUE(window.Create());
    }
    EXPECT_EQ(aboutBoxes, 1);
    install.WriteSettings("[Allgemeines]\r\n");
    ClockWindow window(install.Setup(), Services());
    EXPECT_FALSE(window.FirstStart());
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(aboutBoxes, 1);
    window.SysCommand(CmdAbout);
    EXPECT_EQ(aboutBoxes, 2);
}

TEST_F(ClockWindowTest, SettingsDialogWritesOnlyAfterAConfirmedChange) {
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    settingsChange = false;
    window.SysCommand(CmdSettings);
    EXPECT_EQ(settingsDialogs, 1);
    EXPECT_FALSE(fs::exists(install.settingsFile()));

    settingsChange = true;
    settingsResult = 2;  // cancelled
    window.SysCommand(CmdSettings);
    EXPECT_FALSE(fs::exists(install.settingsFile()));

    settingsResult = 1;
    window.Settings().KeepRunLog = 1;
    window.SysCommand(CmdSettings);
    ASSERT_TRUE(fs::exists(install.settingsFile()));
    EXPECT_EQ(GetPrivateProfileString("Allgemeines", "Protokoll", "", 80, install.settingsFile()),
              "Ja");
}

TEST_F(ClockWindowTest, SettingsDialogThatCannotBeCreatedEndsTheProgram) {
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.show();
    settingsResult = -1;
    window.SysCommand(CmdSettings);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Fehlernummer: 1");
    EXPECT_EQ(boxes.shown[0].caption, "Klockwarden - Ausf\xFChrungsfehler");
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.TimerRunning());
}

// "Wechseln zu..." and Ctrl+Esc open the task list where the desktop offers one; elsewhere the
// command is greyed and the key does nothing.
TEST_F(ClockWindowTest, SwitchToOpensTheTaskListWhereTheDesktopOffersOne) {
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.show();
    QApplication::processEvents();
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "offered" : "not offered");
        canSwitchTasks = offered;
        taskLists = 0;
        const auto items = OpenedMenu(window);
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[2], std::make_pair(QStringLiteral("&Wechseln zu...\tStrg+Esc"), offered));
        EXPECT_TRUE(items[0].second && items[1].second && items[3].second && items[4].second);
        window.SysCommand(sc::kTaskList);
        QTest::keyClick(&window, Qt::Key_Escape, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_Escape);  // Esc alone is no command
        EXPECT_EQ(taskLists, offered ? 2 : 0);
    }
}

// Where no tray takes the clock (here the offscreen platform) it stays the icon window, also
// with the tray form chosen.
TEST_F(ClockWindowTest, TrayFormFallsBackToTheIconWindowWithoutATray) {
    install.WriteSettings("[Allgemeines]\r\nInfobereich=Ja\r\n");
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(window.Settings().ShowInTray, 1);
    window.Present();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.InTray());
    EXPECT_EQ(window.Settings().HourStart, (SpinRange{-17, 17, -5}));
    window.Tick();
    EXPECT_TRUE(window.isVisible());
}

// With the tray form chosen a due message is also a desktop notification, with its text and the
// time it was due; the box stays. Other boxes are no notifications.
TEST_F(ClockWindowTest, DueMessagesAreAlsoNotificationsWithTheTrayForm) {
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "tray form" : "icon window");
        install.WriteSettings(tray ? "[Allgemeines]\r\nInfobereich=Ja\r\n" : "");
        WriteBytes(install.listFile(), ListWithProgramEntry("Zeit f\xFCr die Sicherung",
                                                            DateTime(6, 5, 1996, 9, 5, 0), true));
        clock.now = DateTime(6, 5, 1996, 9, 5, 12);
        boxes.shown.clear();
        notifications.sent.clear();
        ClockWindow window(install.Setup(), Services());
        ASSERT_TRUE(window.Create());
        window.Tick();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Zeit f\xFCr die Sicherung");
        EXPECT_EQ(boxes.shown[0].caption, kMessageCaption);
        if (tray) {
            EXPECT_EQ(notifications.sent,
                      (std::vector<std::pair<QString, QString>>{
                          {"Nachricht um 09:05", QString::fromUtf8("Zeit für die Sicherung")}}));
        } else {
            EXPECT_TRUE(notifications.sent.empty());
        }
        window.State().Services.boxes.Show("Befehl: x", kExecutionErrorCaption, mb::kOk);
        EXPECT_EQ(notifications.sent.size(), tray ? 1u : 0u);
    }
}

TEST_F(ClockWindowTest, ClosingWritesNoFile) {
    {
        ClockWindow window(install.Setup(), Services());
        ASSERT_TRUE(window.Create());
        window.show();
        window.SysCommand(sc::kClose);
        EXPECT_FALSE(window.isVisible());
        window.Finish();
    }
    EXPECT_FALSE(fs::exists(install.dataDirectory() / "KLOCKWRD.DAT"));
    EXPECT_FALSE(fs::exists(install.settingsFile()));
    EXPECT_FALSE(fs::exists(install.dataDirectory() / "KLOCKWRD.LOG"));
}

// An end outside any event loop (here before the program's own loop) leaves no request behind
// that would close the next menu or box as soon as it opened.
TEST_F(ClockWindowTest, AnEndOutsideAnyEventLoopLeavesTheNextMenuOpen) {
    {
        ClockWindow ended(install.Setup(), Services());
        ASSERT_TRUE(ended.Create());
        ended.show();
        ended.SysCommand(sc::kClose);
        ended.Finish();
    }
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(OpenedMenu(window).size(), 5u);
}

// A daily program entry on every weekday, catch-up "letzte".
ScheduleEntry ProgramEntry(const std::string& command, const DateTime& next) {
    return testing::MakeEntry(command, testing::Kind::Program, testing::CatchUp::Last, kDays, 1,
                              next);
}

// An entry without catch-up, every minute, in a list file with a damaged record.
Bytes ListWithEveryMinuteEntry(bool damaged) {
    EntryList list;
    list.Append(NoCatchUpEntry(1));
    list.Append(NoCatchUpEntry(1));
    Bytes bytes = EncodeEntryList(list);
    if (damaged) {
        bytes[8 + 223] = 0x42;  // the second record's id
    }
    return bytes;
}

// A box of the start (the damaged list, the about box of a first start) stays open for eight
// minutes, at a login nobody is at. The entries do not run meanwhile, and afterwards the time it
// was open counts as a gap: the entry without catch-up does not replay the eight minutes.
TEST_F(ClockWindowTest, AStartUpBoxOpenForMinutesCausesNoReplay) {
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged list" : "first start");
        Installation fresh;
        WriteBytes(fresh.listFile(), ListWithEveryMinuteEntry(damaged));
        if (damaged) {
            fresh.WriteSettings("[Allgemeines]\r\nAnzeigen=Ja\r\n");
        }
        clock.now = DateTime(6, 5, 1996, 8, 0, 10);
        clock.weekday = 1;
        starter.calls.clear();
        const auto answerLater = [&] { clock.now = DateTime(6, 5, 1996, 8, 8, 30); };
        boxes.onShow = [&](const testing::RecordingBoxes::Box&) { answerLater(); };
        ClockWindowServices services = Services();
        services.showAbout = [&](ClockWindow&) { answerLater(); };
        ClockWindow window(fresh.Setup(), services);
        ASSERT_TRUE(window.Create());
        boxes.onShow = nullptr;
        for (int second = 30; second < 38; ++second) {
            clock.now = DateTime(6, 5, 1996, 8, 8, second);
            window.Tick();
        }
        EXPECT_EQ(starter.calls.size(), 0u);
        EXPECT_EQ(window.State().Entries.At(0).NextRun, DateTime(6, 5, 1996, 8, 9, 0));
    }
}

// A tick with many runs hands back to the event loop between its slices, so the icon repaints
// and a double click is seen while it works; every due entry still runs once.
TEST_F(ClockWindowTest, ABusyTickLetsTheEventsInBetweenItsRuns) {
    EntryList list;
    for (int i = 0; i < 300; ++i) {
        list.Append(ProgramEntry(std::to_string(i), DateTime(6, 5, 1996, 12, 30, 0)));
    }
    WriteBytes(install.listFile(), EncodeEntryList(list));
    clock.now = DateTime(6, 5, 1996, 12, 30, 5);
    clock.weekday = 1;
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.State().SliceBudget = std::chrono::steady_clock::duration::zero();
    std::optional<std::size_t> runsWhenAnEventCame;
    QTimer::singleShot(0, [&] { runsWhenAnEventCame = starter.calls.size(); });
    window.Tick();
    EXPECT_EQ(starter.calls.size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return starter.calls.size() == 300; }));
    ASSERT_TRUE(runsWhenAnEventCame);
    EXPECT_LT(*runsWhenAnEventCame, 300u);
    QTest::qWait(20);
    EXPECT_EQ(starter.calls.size(), 300u);
    EXPECT_EQ(EncodeEntryList(window.State().Entries), ReadBytes(install.listFile()));
}

// At the end (the menu's close, or SIGTERM at a logout) what the list file lacks is saved, what
// runs wrote in place reaches the disk, and no file of the saves is left behind.
TEST_F(ClockWindowTest, TheEndSavesWhatTheListFileLacksAndLeavesNoJournal) {
    EntryList list;
    list.Append(ProgramEntry("/usr/bin/true", DateTime(6, 5, 1996, 12, 30, 0)));
    list.Append(ProgramEntry("/usr/bin/false", DateTime(6, 5, 1996, 12, 31, 0)));
    WriteBytes(install.listFile(), EncodeEntryList(list));
    clock.now = DateTime(6, 5, 1996, 12, 30, 5);
    clock.weekday = 1;
    ClockWindow window(install.Setup(), Services());
    ASSERT_TRUE(window.Create());
    window.Tick();
    clock.now = DateTime(6, 5, 1996, 12, 31, 0);
    window.Tick();
    ASSERT_EQ(starter.calls.size(), 2u);
    EXPECT_TRUE(fs::exists(install.listFile().parent_path() / ".KLOCKWRD.DAT.journal"));
    // An entry added in the execution list, which was left with Esc.
    window.State().Entries.Append(ProgramEntry("neu", DateTime(7, 5, 1996, 8, 0, 0)));
    window.State().UnsavedChanges = true;
    window.EndRun(true);
    window.Finish();
    EXPECT_EQ(ReadBytes(install.listFile()), EncodeEntryList(window.State().Entries));
    for (const auto& item : fs::directory_iterator(install.listFile().parent_path())) {
        EXPECT_NE(item.path().filename().string().front(), '.') << item.path();
    }
}

}  // namespace
}  // namespace klw