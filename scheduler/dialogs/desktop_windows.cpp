#include "desktop_windows.h"

#include <algorithm>

#if KLW_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#endif

namespace klw {

#if KLW_HAVE_XCB
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Qt's own connection to the X server and the root window of its screen; none off X11.
struct XServer {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

std::optional<XServer> QtsXServer() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return std::nullopt;
    }
    xcb_connection_t* connection = x11->connection();
    // The screen DISPLAY names, as Qt connected to it; the first where it names none there is.
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) {
        screen = 0;
    }
    std::free(host);
    const xcb_screen_iterator_t first = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (first.rem == 0) {
        return std::nullopt;
    }
    xcb_screen_iterator_t roots = first;
    for (; roots.rem > 0 && screen > 0; --screen) {
        xcb_screen_next(&roots);
    }
    return XServer{connection, roots.rem > 0 ? roots.data->root : first.data->root};
}

xcb_atom_t Atom(const XServer& x, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        x.connection,
        xcb_intern_atom(x.connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Reply<xcb_get_property_reply_t> Property(const XServer& x, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type) {
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        x.connection, xcb_get_property(x.connection, 0, window, property, type, 0, 4096), nullptr));
}

// A property of 32-bit values (windows, atoms, cardinals); empty when the window has none of
// that type, or does not exist.
std::vector<std::uint32_t> Values(const XServer& x, xcb_window_t window, const char* property,
                                  xcb_atom_t type) {
    const auto reply = Property(x, window, Atom(x, property), type);
    if (reply == nullptr || reply->format != 32 || reply->type != type) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

QByteArray Text(const XServer& x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    const auto reply = Property(x, window, property, type);
    if (reply == nullptr || reply->format != 8 || reply->type != type) {
        return {};
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

bool Holds(const std::vector<std::uint32_t>& values, std::uint32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// A window manager marks the root window with a window of its own that points to itself; the
// mark outlives a manager that ended, the window does not.
bool WindowManagerRuns(const XServer& x) {
    const auto check = Values(x, x.root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    return check.size() == 1 &&
           Values(x, check[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) == check;
}

// The X compound text older programs (xterm) give WM_NAME: Latin-1, with stretches of UTF-8
// between ESC % G and ESC % @. Stretches in other character sets, which X programs no longer
// write, keep their bytes as Latin-1 without their escapes.
QString FromCompoundText(const QByteArray& bytes) {
    QString text;
    bool utf8 = false;
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        const QByteArray part = bytes.mid(start, end - start);
        text += utf8 ? QString::fromUtf8(part) : QString::fromLatin1(part);
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1b') {
            continue;
        }
        flush(i);
        if (bytes.mid(i + 1, 2) == "%G" || bytes.mid(i + 1, 2) == "%@") {
            utf8 = bytes[i + 2] == 'G';
            i += 2;
        } else {
            // Another escape: its intermediate bytes, then its final byte.
            while (i + 1 < bytes.size() && bytes[i + 1] >= 0x20 && bytes[i + 1] <= 0x2f) {
                ++i;
            }
            ++i;
        }
        start = i + 1;
    }
    flush(bytes.size());
    return text;
}

QString TitleOf(const XServer& x, xcb_window_t window) {
    const QByteArray utf8 =
        Text(x, window, Atom(x, "_NET_WM_NAME"), Atom(x, "UTF8_STRING")).trimmed();
    if (!utf8.isEmpty()) {
        return QString::fromUtf8(utf8);
    }
    const QByteArray latin1 = Text(x, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    if (!latin1.isEmpty()) {
        return QString::fromLatin1(latin1).trimmed();
    }
    return FromCompoundText(Text(x, window, XCB_ATOM_WM_NAME, Atom(x, "COMPOUND_TEXT"))).trimmed();
}

// Docks, panels and the desktop, and windows that ask to be left out of task bars.
bool LeftOutOfTaskBars(const XServer& x, xcb_window_t window) {
    const auto types = Values(x, window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
    if (Holds(types, Atom(x, "_NET_WM_WINDOW_TYPE_DOCK")) ||
        Holds(types, Atom(x, "_NET_WM_WINDOW_TYPE_DESKTOP"))) {
        return true;
    }
    return Holds(Values(x, window, "_NET_WM_STATE", XCB_ATOM_ATOM),
                 Atom(x, "_NET_WM_STATE_SKIP_TASKBAR"));
}

}  // namespace

bool CanSwitchWindows() {
    const std::optional<XServer> x = QtsXServer();
    if (!x || !WindowManagerRuns(*x)) {
        return false;
    }
    const auto supported = Values(*x, x->root, "_NET_SUPPORTED", XCB_ATOM_ATOM);
    return Holds(supported, Atom(*x, "_NET_CLIENT_LIST")) &&
           Holds(supported, Atom(*x, "_NET_ACTIVE_WINDOW"));
}

std::vector<DesktopWindow> DesktopWindows(const std::vector<std::uint32_t>& own) {
    const std::optional<XServer> x = QtsXServer();
    if (!x) {
        return {};
    }
    std::vector<DesktopWindow> windows;
    for (const std::uint32_t id : Values(*x, x->root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
        if (Holds(own, id) || LeftOutOfTaskBars(*x, id)) {
            continue;
        }
        QString title = TitleOf(*x, id);
        if (!title.isEmpty()) {
            windows.push_back({id, std::move(title)});
        }
    }
    return windows;
}

namespace {

// A request to the window manager about `window`, with up to two values.
void AskWindowManager(const XServer& x, xcb_window_t window, const char* request,
                      std::uint32_t first, std::uint32_t second) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(x, request);
    message.data.data32[0] = first;
    message.data.data32[1] = second;
    xcb_send_event(x.connection, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

}  // namespace

void ActivateDesktopWindow(std::uint32_t id) {
    const std::optional<XServer> x = QtsXServer();
    if (!x) {
        return;
    }
    // A window on another desktop: that desktop first, since not every window manager switches
    // to it for the activation (openbox does not).
    const auto desktop = Values(*x, id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    const auto current = Values(*x, x->root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    if (desktop.size() == 1 && desktop != current && desktop[0] != kAllDesktops) {
        AskWindowManager(*x, x->root, "_NET_CURRENT_DESKTOP", desktop[0], XCB_CURRENT_TIME);
    }
    // Source 2: a pager or task bar, a direct choice of the user's, which window managers follow
    // without their focus-stealing rules. No time stamp of the choice: the current time.
    AskWindowManager(*x, id, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME);
    xcb_flush(x->connection);
}

#else

bool CanSwitchWindows() {
    return false;
}

std::vector<DesktopWindow> DesktopWindows(const std::vector<std::uint32_t>&) {
    return {};
}

void ActivateDesktopWindow(std::uint32_t) {}

#endif

}  // namespace klw
