// "Wechseln zu..." among the windows of other programs: the task list shows what the window
// manager lists and activates the chosen window through it. The other programs' windows are
// made by the test over its own X connection, with the properties programs give them.
#include <string>
#include <vector>

#include "task_list_dialog.h"
#include "window_menu_driving.h"

#include "desktop_fixture.h"  // Xlib last: its macros would clash with the names above

namespace klw {
namespace {

using testing::DesktopTest;
using testing::IdOf;
using testing::kWaitMs;
using testing::OpenedMenu;
using testing::XView;

// A window another program maps: its title as _NET_WM_NAME (UTF-8) or only as the old WM_NAME
// (Latin-1, or compound text as xterm writes it), its type and state as it asks for them before
// it is mapped.
struct OtherWindow {
    std::string utf8Title;
    std::string latin1Title;
    std::string compoundTitle;
    std::vector<const char*> types;
    std::vector<const char*> states;
    bool iconic = false;
    long desktop = -1;  // -1: the current one
};

void SetAtoms(const XView& x, Window window, const char* property,
              const std::vector<const char*>& names) {
    std::vector<Atom> atoms;
    for (const char* name : names) {
        atoms.push_back(x.Intern(name));
    }
    XChangeProperty(x.display(), window, x.Intern(property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
}

Window MapOtherWindow(const XView& x, const OtherWindow& other) {
    Display* display = x.display();
    XSetWindowAttributes attributes{};
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), 100, 100, 200, 100, 0, CopyFromParent,
                      InputOutput, CopyFromParent, 0, &attributes);
    if (!other.utf8Title.empty()) {
        XChangeProperty(display, window, x.Intern("_NET_WM_NAME"), x.Intern("UTF8_STRING"), 8,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(other.utf8Title.data()),
                        static_cast<int>(other.utf8Title.size()));
    }
    if (!other.latin1Title.empty()) {
        XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(other.latin1Title.data()),
                        static_cast<int>(other.latin1Title.size()));
    }
    if (!other.compoundTitle.empty()) {
        XChangeProperty(display, window, XA_WM_NAME, x.Intern("COMPOUND_TEXT"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(other.compoundTitle.data()),
                        static_cast<int>(other.compoundTitle.size()));
    }
    if (!other.types.empty()) {
        SetAtoms(x, window, "_NET_WM_WINDOW_TYPE", other.types);
    }
    if (!other.states.empty()) {
        SetAtoms(x, window, "_NET_WM_STATE", other.states);
    }
    if (other.desktop >= 0) {
        const unsigned long desktop = static_cast<unsigned long>(other.desktop);
        XChangeProperty(display, window, x.Intern("_NET_WM_DESKTOP"), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&desktop), 1);
    }
    XWMHints hints{};
    hints.flags = StateHint | InputHint;
    hints.input = True;
    hints.initial_state = other.iconic ? IconicState : NormalState;
    XSetWMHints(display, window, &hints);
    XMapWindow(display, window);
    XFlush(display);
    return window;
}

bool Listed(const XView& x, Window window) {
    for (const unsigned long listed :
         x.Property(DefaultRootWindow(x.display()), "_NET_CLIENT_LIST", XA_WINDOW)) {
        if (listed == window) {
            return true;
        }
    }
    return false;
}

unsigned long RootValue(const XView& x, const char* property, Atom type) {
    const auto values = x.Property(DefaultRootWindow(x.display()), property, type);
    return values.empty() ? 0 : values[0];
}

// Asks the window manager to show a desktop, as a pager does.
void ShowDesktop(const XView& x, long desktop) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = DefaultRootWindow(x.display());
    event.xclient.message_type = x.Intern("_NET_CURRENT_DESKTOP");
    event.xclient.format = 32;
    event.xclient.data.l[0] = desktop;
    XSendEvent(x.display(), DefaultRootWindow(x.display()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x.display());
}

class TaskListTest : public DesktopTest {
  protected:
    void TearDown() override {
        for (const Window window : others_) {
            XDestroyWindow(x.display(), window);
        }
        XFlush(x.display());
        ShowDesktop(x, 0);
    }

    Window Map(const OtherWindow& other) {
        others_.push_back(MapOtherWindow(x, other));
        return others_.back();
    }

    std::vector<Window> others_;
};

// The list holds the other programs' windows with their titles, in the window manager's order:
// none of the program's own, no panel, none that asks to stay out of task bars, none without a
// title. The chosen window comes to the front with the focus, also from minimised and from
// another desktop.
TEST_F(TaskListTest, ListsTheOtherWindowsAndActivatesTheChosenOne) {
    const Window notes = Map({"Büro – Notizen", "", "", {}, {}, false, -1});
    const Window calendar = Map({"", "Kalender M\xE4rz", "", {}, {}, false, -1});
    // "Notiz – Grün": a stretch of UTF-8 for the dash, the ü in Latin-1.
    const Window terminal =
        Map({"", "", "Notiz \x1b%G\xE2\x80\x93\x1b%@ Gr\xFCn", {}, {}, false, -1});
    const Window mail = Map({"Post", "Post", "", {}, {}, true, -1});
    const Window panel = Map({"Leiste", "", "", {"_NET_WM_WINDOW_TYPE_DOCK"}, {}, false, -1});
    const Window hidden = Map({"Versteckt", "", "", {}, {"_NET_WM_STATE_SKIP_TASKBAR"}, false, -1});
    const Window untitled = Map({"", "", "", {}, {}, false, -1});
    const Window elsewhere = Map({"Rechner", "", "", {}, {}, false, 1});
    for (const Window window :
         {notes, calendar, terminal, mail, panel, hidden, untitled, elsewhere}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(x, window); }, kWaitMs)) << window;
    }
    auto icon = ShowIcon();
    ASSERT_TRUE(CanSwitchWindows());
    EXPECT_EQ(OpenedMenu(*icon).at(2),
              std::make_pair(QStringLiteral("&Wechseln zu...\tStrg+Esc"), true));

    const struct {
        const char* title;
        Window window;
        unsigned long desktop;
    } choices[] = {{"Post", mail, 0}, {"Rechner", elsewhere, 1}, {"Büro – Notizen", notes, 0}};
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.title);
        ShowDesktop(x, 0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return RootValue(x, "_NET_CURRENT_DESKTOP", XA_CARDINAL) == 0; }, kWaitMs));
        WithModal([&] { icon->SysCommand(sc::kTaskList); },
                  [&](QWidget* modal) {
                      auto* list = qobject_cast<TaskListDialog*>(modal);
                      ASSERT_NE(list, nullptr);
                      EXPECT_EQ(list->windowTitle(), "Task-Liste");
                      EXPECT_EQ(
                          list->List(101)->Lines(),
                          (QStringList{QString::fromUtf8("Büro – Notizen"),
                                       QString::fromUtf8("Kalender März"),
                                       QString::fromUtf8("Notiz – Grün"), "Post", "Rechner"}));
                      list->List(101)->SetSelIndex(
                          list->List(101)->FindExact(QString::fromUtf8(choice.title)));
                      QTest::keyClick(list, Qt::Key_Return);
                  });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return RootValue(x, "_NET_ACTIVE_WINDOW", XA_WINDOW) == choice.window &&
                       x.WmState(choice.window) == NormalState && x.Viewable(choice.window);
            },
            kWaitMs))
            << "active " << RootValue(x, "_NET_ACTIVE_WINDOW", XA_WINDOW) << ", state "
            << x.WmState(choice.window);
        EXPECT_EQ(RootValue(x, "_NET_CURRENT_DESKTOP", XA_CARDINAL), choice.desktop);
    }
}

// "Abbrechen" leaves the windows as they are.
TEST_F(TaskListTest, CancelActivatesNothing) {
    const Window notes = Map({"Notizen", "", "", {}, {}, false, -1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(x, notes); }, kWaitMs));
    const Window mail = Map({"Post", "", "", {}, {}, true, -1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(x, mail); }, kWaitMs));
    auto icon = ShowIcon();
    x.WaitForWindowManager();
    const unsigned long active = RootValue(x, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    WithModal([&] { icon->SysCommand(sc::kTaskList); },
              [&](QWidget* modal) {
                  auto* list = qobject_cast<TaskListDialog*>(modal);
                  ASSERT_NE(list, nullptr);
                  list->List(101)->SetSelIndex(list->List(101)->FindExact("Post"));
                  QTest::keyClick(list, Qt::Key_Escape);
              });
    x.WaitForWindowManager();
    EXPECT_EQ(x.WmState(mail), IconicState);
    EXPECT_NE(RootValue(x, "_NET_ACTIVE_WINDOW", XA_WINDOW), mail);
    EXPECT_NE(active, mail);
}

// Without a window manager nobody keeps a list of windows or activates one: the command is
// greyed. Marks a window manager left on the root window when it ended count for nothing; a
// running manager's count.
// On a bare X display: the icon window with the program's services, no window manager to wait
// for.
class TaskListWithoutAWindowManager : public DesktopTest {
  protected:
    void SetUp() override {
        ASSERT_NE(x.display(), nullptr);
        install.WriteSettings("[Allgemeines]\r\nProtokoll=Nein\r\n");
    }
};

TEST_F(TaskListWithoutAWindowManager, SwitchToIsGreyed) {
    const Window root = DefaultRootWindow(x.display());
    ASSERT_TRUE(x.Property(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty())
        << "a window manager runs";
    ClockWindowServices services = Services();
    services.openTaskList = [](ClockWindow&) { ADD_FAILURE() << "the task list opened"; };
    ClockWindow icon(install.Setup(), std::move(services));
    ASSERT_TRUE(icon.Create());
    icon.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&icon));

    EXPECT_FALSE(CanSwitchWindows());
    EXPECT_FALSE(OpenedMenu(icon).at(2).second);
    icon.SysCommand(sc::kTaskList);
    QTest::keyClick(&icon, Qt::Key_Escape, Qt::ControlModifier);

    // What a window manager marks: a window of its own that points to itself, and the hints it
    // supports.
    XSetWindowAttributes attributes{};
    const Window check = XCreateWindow(x.display(), root, 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                       CopyFromParent, 0, &attributes);
    const auto mark = [&](Window target) {
        XChangeProperty(x.display(), target, x.Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
    };
    mark(root);
    SetAtoms(x, root, "_NET_SUPPORTED", {"_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW"});
    XSync(x.display(), False);
    EXPECT_FALSE(CanSwitchWindows()) << "the check window does not point to itself";
    mark(check);
    XSync(x.display(), False);
    EXPECT_TRUE(CanSwitchWindows());
    SetAtoms(x, root, "_NET_SUPPORTED", {"_NET_CLIENT_LIST"});
    XSync(x.display(), False);
    EXPECT_FALSE(CanSwitchWindows()) << "no activation";
    SetAtoms(x, root, "_NET_SUPPORTED", {"_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW"});
    XDestroyWindow(x.display(), check);
    XSync(x.display(), False);
    EXPECT_FALSE(CanSwitchWindows()) << "the manager has ended";
    XDeleteProperty(x.display(), root, x.Intern("_NET_SUPPORTING_WM_CHECK"));
    XDeleteProperty(x.display(), root, x.Intern("_NET_SUPPORTED"));
    XSync(x.display(), False);
}

}  // namespace
}  // namespace klw
