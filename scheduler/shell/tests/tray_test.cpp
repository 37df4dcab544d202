// The tray form and the desktop notifications, on an X display under a window manager and on a
// session bus of the tests' own (scripts/with_window_manager.sh --session-bus), with stand-ins
// for the panel's StatusNotifierWatcher and the notification server. The test looks at the
// clock's tray item as a panel does: over D-Bus, its properties, its menu (com.canonical.dbusmenu)
// and its activation.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSystemTrayIcon>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "clock_face.h"
#include "dispatcher_fixture.h"
#include "due_run_dispatcher.h"
#include "list_file.h"

#include "desktop_fixture.h"  // Xlib last: its macros would clash with the names above

namespace klw {
namespace {

using testing::DesktopTest;
using testing::IdOf;
using testing::kWaitMs;

constexpr int kCallMs = 5000;

// The stand-in of the desktop's services (desktop_services_standin.cpp), run as a program of its
// own on the tests' bus while it lives.
class DesktopServices {
  public:
    explicit DesktopServices(const QStringList& arguments) {
        process_.setProgram(QStringLiteral(KLW_STANDIN_PATH));
        process_.setArguments(arguments);
        process_.start();
        ready_ = process_.waitForReadyRead(kWaitMs) && process_.readLine().trimmed() == "ready";
    }
    ~DesktopServices() { End(); }

    bool Ready() const { return ready_; }
    void End() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(kWaitMs);
        }
    }

  private:
    QProcess process_;
    bool ready_ = false;
};

QDBusMessage CallOnBus(const QString& service, const QString& path, const QString& interface,
                       const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    // The item lives in this process: its calls are answered while the call waits.
    return QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui, kCallMs);
}

QVariant PropertyOf(const QString& service, const QString& path, const QString& interface,
                    const QString& name) {
    const QDBusMessage reply =
        CallOnBus(service, path, "org.freedesktop.DBus.Properties", "Get", {interface, name});
    return reply.arguments().isEmpty() ? QVariant()
                                       : reply.arguments().front().value<QDBusVariant>().variant();
}

QStringList RegisteredItems() {
    return PropertyOf("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                      "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")
        .toStringList();
}

QVariant ItemProperty(const QString& item, const char* name) {
    return PropertyOf(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", name);
}

// Pictures as the panel gets them, a(iiay): width, height and ARGB32 in network byte order.
std::vector<QImage> ReadPixmaps(const QDBusArgument& argument) {
    std::vector<QImage> images;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height && bytes.size() >= width * height * 4; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto* p =
                    reinterpret_cast<const uchar*>(bytes.constData()) + 4 * (y * width + x);
                image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
            }
        }
        images.push_back(image);
    }
    argument.endArray();
    return images;
}

std::vector<QImage> IconPixmaps(const QString& item) {
    return ReadPixmaps(ItemProperty(item, "IconPixmap").value<QDBusArgument>());
}

QString ToolTipTitle(const QString& item) {
    const QDBusArgument argument = ItemProperty(item, "ToolTip").value<QDBusArgument>();
    QString iconName, title, text;
    argument.beginStructure();
    argument >> iconName;
    ReadPixmaps(argument);
    argument >> title >> text;
    argument.endStructure();
    return title;
}

// One item of the exported menu, as a panel draws it.
struct MenuEntry {
    int id = 0;
    QString label;  // "-" for a separator
    bool enabled = true;
    std::vector<MenuEntry> children;
};

MenuEntry ReadMenuEntry(const QDBusArgument& argument) {
    MenuEntry entry;
    QVariantMap properties;
    argument.beginStructure();
    argument >> entry.id >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        entry.children.push_back(ReadMenuEntry(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    entry.label = properties.value("type").toString() == "separator"
                      ? QStringLiteral("-")
                      : properties.value("label").toString();
    entry.enabled = properties.value("enabled", true).toBool();
    return entry;
}

MenuEntry ItemMenu(const QString& item) {
    const QString path = ItemProperty(item, "Menu").value<QDBusObjectPath>().path();
    const QDBusMessage reply =
        CallOnBus(item, path, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
    if (reply.arguments().size() < 2) {
        return {};
    }
    return ReadMenuEntry(reply.arguments().at(1).value<QDBusArgument>());
}

void ClickMenuEntry(const QString& item, int id) {
    const QString path = ItemProperty(item, "Menu").value<QDBusObjectPath>().path();
    CallOnBus(item, path, "com.canonical.dbusmenu", "Event",
              {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
}

const MenuEntry* FindEntry(const MenuEntry& menu, const QString& label) {
    for (const MenuEntry& child : menu.children) {
        if (child.label == label) {
            return &child;
        }
        if (const MenuEntry* found = FindEntry(child, label)) {
            return found;
        }
    }
    return nullptr;
}

// The clock as the tray should show it: the face without the second hand at that minute.
QImage ClockPicture(const SettingsForm& settings, int hour, int minute) {
    SettingsForm form = settings;
    form.ShowSecondHand = 0;
    ClockFace face;
    face.SetClientSize(36, 36);
    face.PaintClock(form, ClockPalette{}, ClockTime{hour, minute, 0});
    return face.WindowDC().convertToFormat(QImage::Format_ARGB32);
}

class TrayTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        install.WriteSettings("[Allgemeines]\r\nProtokoll=Nein\r\nInfobereich=Ja\r\n");
        clock.now = DateTime(6, 5, 1996, 9, 5, 12);
        clock.weekday = 1;
    }

    std::unique_ptr<ClockWindow> PresentClock(ClockWindowServices services) {
        auto window = std::make_unique<ClockWindow>(install.Setup(), std::move(services));
        EXPECT_TRUE(window->Create());
        window->Present();
        return window;
    }

    // The one item the watcher has, once it has one.
    QString TheItem() {
        QStringList items;
        const bool one = QTest::qWaitFor(
            [&] {
                items = RegisteredItems();
                return items.size() == 1;
            },
            kWaitMs);
        return one ? items.front() : QString();
    }
};

// With a panel's watcher the clock is an item of the tray, not a window: its picture the clock
// at the minute, drawn anew when the minute changes, the time as its tooltip.
TEST_F(TrayTest, TrayFormIsAStatusNotifierItemWithTheClock) {
    DesktopServices services({"--watcher"});
    ASSERT_TRUE(services.Ready());
    auto icon = PresentClock(Services());
    ASSERT_TRUE(icon->InTray());
    const QString item = TheItem();
    ASSERT_FALSE(item.isEmpty());
    x.WaitForWindowManager();
    EXPECT_FALSE(x.Viewable(IdOf(*icon)));

    const auto expect = [&](int hour, int minute, const char* time) {
        // The clock's own 36 x 36 pixels, and smaller ones Qt adds for small panels.
        const std::vector<QImage> pictures = IconPixmaps(item);
        const auto own = std::find_if(pictures.begin(), pictures.end(),
                                      [](const QImage& p) { return p.width() == 36; });
        ASSERT_NE(own, pictures.end());
        EXPECT_EQ(*own, ClockPicture(icon->Settings(), hour, minute)) << time;
        EXPECT_EQ(ToolTipTitle(item), QStringLiteral("Klockwarden, ") + time);
    };
    expect(9, 5, "09:05");
    clock.now = DateTime(6, 5, 1996, 9, 5, 40);
    icon->Tick();  // the same minute: the same picture
    expect(9, 5, "09:05");
    clock.now = DateTime(6, 5, 1996, 9, 6, 0);
    icon->Tick();
    expect(9, 6, "09:06");
    EXPECT_EQ(RegisteredItems(), QStringList{item});
}

// A right click shows the window menu, here as the panel gets it over D-Bus: the same commands,
// "Verschieben" greyed (nothing to move in a tray); its commands run as from the icon window.
// The activation is the request to open, which brings the execution list; while a modal window
// is open the tray brings that window forward instead of opening another.
TEST_F(TrayTest, TrayItemHasTheWindowMenuAndOpensTheExecutionList) {
    DesktopServices services({"--watcher"});
    ASSERT_TRUE(services.Ready());
    ClockWindowServices clockServices = Services();
    int aboutBoxes = 0;
    clockServices.showAbout = [&](ClockWindow&) { ++aboutBoxes; };
    int lists = 0;
    clockServices.openExecutionList = [&](ClockWindow& window, const std::string& command) {
        ++lists;
        OpenExecutionListFor(window, command);
    };
    auto icon = PresentClock(std::move(clockServices));
    const QString item = TheItem();
    ASSERT_FALSE(item.isEmpty());

    const MenuEntry menu = ItemMenu(item);
    std::vector<std::pair<QString, bool>> top;
    for (const MenuEntry& entry : menu.children) {
        top.emplace_back(entry.label, entry.enabled);
    }
    EXPECT_EQ(top, (std::vector<std::pair<QString, bool>>{
                       {"_Verschieben", false},
                       {QString::fromUtf8("_Schließen\tAlt+F4"), true},
                       {"-", true},
                       {"_Wechseln zu...\tStrg+Esc", true},
                       {"-", true},
                       {"Einstellung", true},
                       {QString::fromUtf8("Ausführungsliste"), true},
                       {"-", true},
                       {QString::fromUtf8("Über Klockwarden"), true}}));
    ASSERT_NE(FindEntry(menu, "Hintergrund"), nullptr);

    ClickMenuEntry(item, FindEntry(menu, QString::fromUtf8("Über Klockwarden"))->id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return aboutBoxes == 1; }, kWaitMs));

    const auto activate = [&] {
        CallOnBus(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0});
    };
    WithModal(
        [&] {
            activate();
            // The list opens, and is worked and closed, while this waits.
            EXPECT_TRUE(QTest::qWaitFor([&] { return lists > 0; }, kWaitMs));
        },
        [&](QWidget* list) {
            EXPECT_EQ(list->windowTitle(), QString::fromUtf8("Klockwarden - Ausführungsliste"));
            activate();
            QTest::qWait(200);
            EXPECT_EQ(QApplication::activeModalWidget(), list);
        });
    EXPECT_EQ(lists, 1);
}

// Where no tray runs (openbox has none) the icon window stays; a panel that comes later takes
// the clock at the next minute, and when it ends the icon window comes back.
TEST_F(TrayTest, WithoutATrayTheIconWindowStaysUntilOneComes) {
    auto icon = PresentClock(Services());
    EXPECT_FALSE(icon->InTray());
    EXPECT_TRUE(testing::Managed(x, *icon));

    auto services = std::make_unique<DesktopServices>(QStringList{"--watcher"});
    ASSERT_TRUE(services->Ready());
    icon->Tick();  // the same minute: no new look yet
    EXPECT_FALSE(icon->InTray());
    clock.now = DateTime(6, 5, 1996, 9, 6, 0);
    icon->Tick();
    EXPECT_TRUE(icon->InTray());
    EXPECT_FALSE(TheItem().isEmpty());
    x.WaitForWindowManager();
    EXPECT_FALSE(x.Viewable(IdOf(*icon)));

    services->End();
    clock.now = DateTime(6, 5, 1996, 9, 7, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            icon->Tick();
            return !icon->InTray();
        },
        kWaitMs));
    EXPECT_TRUE(testing::Managed(x, *icon));
}

// Switching the setting in the settings dialog moves the clock at once, both ways.
TEST_F(TrayTest, SettingMovesTheClockAtOnce) {
    install.WriteSettings("[Allgemeines]\r\nProtokoll=Nein\r\n");
    DesktopServices services({"--watcher"});
    ASSERT_TRUE(services.Ready());
    ClockWindowServices clockServices = Services();
    clockServices.runSettingsDialog = [](ClockWindow&, SettingsForm& form, bool& changed) {
        form.ShowInTray = form.ShowInTray != 0 ? 0 : 1;
        changed = true;
        return 1;
    };
    auto icon = PresentClock(std::move(clockServices));
    EXPECT_FALSE(icon->InTray());
    EXPECT_TRUE(testing::Managed(x, *icon));
    icon->SysCommand(CmdSettings);
    EXPECT_TRUE(icon->InTray());
    EXPECT_FALSE(TheItem().isEmpty());
    EXPECT_EQ(GetPrivateProfileString("Allgemeines", "Infobereich", "", 80, install.settingsFile()),
              "Ja");
    icon->SysCommand(CmdSettings);
    EXPECT_FALSE(icon->InTray());
    EXPECT_TRUE(testing::Managed(x, *icon));
    EXPECT_TRUE(QTest::qWaitFor([] { return RegisteredItems().isEmpty(); }, kWaitMs));
}

// A due message is also a notification with the entry's text and its time, the body escaped
// for a server that reads markup; the box is shown as before.
TEST_F(TrayTest, DueMessageIsAlsoADesktopNotification) {
    const struct {
        const char* how;
        bool markup;
        const char* body;
    } servers[] = {{"plain text", false, "Sicherung <jetzt> & los"},
                   {"markup", true, "Sicherung &lt;jetzt&gt; &amp; los"}};
    for (const auto& server : servers) {
        SCOPED_TRACE(server.how);
        const std::string log = (install.dir.Path() / "notifications.log").string();
        std::filesystem::remove(log);
        QStringList arguments = {"--notifications", QString::fromStdString(log)};
        if (server.markup) {
            arguments << "--markup";
        }
        DesktopServices services(arguments);
        ASSERT_TRUE(services.Ready());
        EntryList entries;
        ScheduleEntry entry =
            testing::MakeEntry("Sicherung <jetzt> & los", testing::Kind::Message,
                               testing::CatchUp::Last, kDays, 1, DateTime(6, 5, 1996, 9, 5, 0));
        entry.Description = "Sicherung";
        ASSERT_TRUE(entries.Append(entry));
        testing::RecordingBoxes boxes;
        SaveEntryList(entries, install.listFile().string(), boxes, cursors);
        ASSERT_TRUE(boxes.shown.empty());
        ClockWindowServices clockServices = Services();
        clockServices.boxes = &boxes;
        DesktopNotifications notifications;
        clockServices.notifications = &notifications;
        auto icon = PresentClock(std::move(clockServices));
        icon->Tick();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].caption, kMessageCaption);
        QByteArray line;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QFile file(QString::fromStdString(log));
                line = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                return !line.isEmpty();
            },
            kWaitMs));
        EXPECT_EQ(QString::fromUtf8(line), QStringLiteral("Klockwarden\tklockwrd\tNachricht um "
                                                          "09:05\t%1\tklockwrd\t-1\n")
                                               .arg(server.body));
    }
}

// IceWM has a tray of the older kind (XEmbed) in its task bar: without a panel's watcher the
// clock goes there.
TEST_F(TrayTest, IceWmTakesTheClockIntoItsOwnTray) {
    auto icon = PresentClock(Services());
    ASSERT_TRUE(icon->InTray());
    ASSERT_NE(icon->Tray(), nullptr);
    // Embedded in the task bar at the bottom of the screen.
    QRect place;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            place = icon->Tray()->Icon().geometry();
            return !place.isEmpty() && place.top() >= x.Screen().height() - 40;
        },
        kWaitMs))
        << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
    x.WaitForWindowManager();
    EXPECT_FALSE(x.Viewable(IdOf(*icon)));
}

}  // namespace
}  // namespace klw

int main(int argc, char** argv) {
    if (qEnvironmentVariable("KLW_TEST_SESSION_BUS") != QLatin1String("private")) {
        std::fprintf(stderr,
                     "not on a session bus of its own: run these tests with "
                     "scripts/with_window_manager.sh --session-bus\n");
        return 77;
    }
    return klw::testing::RunUnderX(argc, argv);
}
