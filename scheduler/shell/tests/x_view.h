#pragma once

// The tests' own view of the X server, over a connection of their own: what the window system
// holds (window state, frame, position, properties), and requests as a user's window manager
// actions make them.
#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

// Xlib last: its macros (None, Status, CursorShape ...) would clash with the names of the code
// under test; include this header after the program's own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace klw::testing {

constexpr int kWaitMs = 10000;  // how long the window manager may take to act

class XView {
  public:
    XView() : display_(XOpenDisplay(nullptr)) {}
    ~XView() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    Display* display() const { return display_; }

    Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

    std::vector<unsigned long> Property(Window window, const char* name, Atom type) const {
        std::vector<unsigned long> values;
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, Intern(name), 0, 1024, False, type, &actualType,
                               &format, &count, &after, &data) == Success &&
            data != nullptr) {
            if (format == 32) {
                const auto* longs = reinterpret_cast<const unsigned long*>(data);
                values.assign(longs, longs + count);
            }
            XFree(data);
        }
        return values;
    }

    bool HasAtom(Window window, const char* property, const char* atom) const {
        for (const unsigned long value : Property(window, property, XA_ATOM)) {
            if (value == Intern(atom)) {
                return true;
            }
        }
        return false;
    }

    // WM_STATE: 1 normal, 3 iconic, 0 withdrawn (or not managed).
    long WmState(Window window) const {
        const auto values = Property(window, "WM_STATE", Intern("WM_STATE"));
        return values.empty() ? 0 : static_cast<long>(values[0]);
    }

    bool Viewable(Window window) const {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }

    // The client area's top left corner on the screen, as the server has it now.
    QPoint Origin(Window window) const {
        int x = 0, y = 0;
        Window child = None;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return {x, y};
    }

    // The window with the frame the window manager put around it; empty while it has none.
    QRect Frame(Window window) const {
        const auto extents = Property(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        XWindowAttributes attributes{};
        if (extents.size() != 4 || XGetWindowAttributes(display_, window, &attributes) == 0) {
            return {};
        }
        const QPoint origin = Origin(window);
        return QRect(origin.x() - static_cast<int>(extents[0]),
                     origin.y() - static_cast<int>(extents[2]),
                     attributes.width + static_cast<int>(extents[0] + extents[1]),
                     attributes.height + static_cast<int>(extents[2] + extents[3]));
    }

    QSize Screen() const {
        return {DisplayWidth(display_, DefaultScreen(display_)),
                DisplayHeight(display_, DefaultScreen(display_))};
    }

    // Asks the window manager to iconify the window, as its minimise button does.
    void Iconify(Window window) const {
        XIconifyWindow(display_, window, DefaultScreen(display_));
        XFlush(display_);
    }

    // Asks the window manager to move the window, as a user's drag does.
    void Move(Window window, int x, int y) const {
        XMoveWindow(display_, window, x, y);
        XFlush(display_);
    }

    // Returns once the window manager manages new windows. A manager that has only just
    // announced itself can still pass over a window mapped while it sets itself up, so a probe
    // window is mapped again until the manager takes it.
    bool WaitUntilManaging() const {
        XSetWindowAttributes attributes{};
        const Window probe =
            XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, CopyFromParent,
                          InputOutput, CopyFromParent, 0, &attributes);
        bool managed = false;
        for (int attempt = 0; attempt < 10 && !managed; ++attempt) {
            XUnmapWindow(display_, probe);
            XMapWindow(display_, probe);
            XFlush(display_);
            managed = QTest::qWaitFor([&] { return WmState(probe) == NormalState; }, 1000);
        }
        XDestroyWindow(display_, probe);
        XFlush(display_);
        return managed;
    }

    // Returns once the window manager has handled every request sent before: a window of the
    // test's own is moved, and the manager handles its requests in order.
    void WaitForWindowManager() {
        if (marker_ == None) {
            XSetWindowAttributes attributes{};
            marker_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0,
                                    CopyFromParent, InputOutput, CopyFromParent, 0, &attributes);
            XMapWindow(display_, marker_);
            XFlush(display_);
            ASSERT_TRUE(QTest::qWaitFor([&] { return WmState(marker_) == NormalState; }, kWaitMs));
        }
        markerX_ = markerX_ == 200 ? 300 : 200;
        XMoveWindow(display_, marker_, markerX_, 0);
        XFlush(display_);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Frame(marker_).x() == markerX_; }, kWaitMs));
    }

  private:
    Display* display_;
    Window marker_ = None;
    int markerX_ = 0;
};

inline Window IdOf(const QWidget& widget) {
    return static_cast<Window>(widget.winId());
}

// Waits until the window manager has framed and shown the window; says what it saw last when
// that does not happen.
inline ::testing::AssertionResult Managed(const XView& x, const QWidget& widget) {
    const bool managed = QTest::qWaitFor(
        [&] {
            return x.WmState(IdOf(widget)) == NormalState && x.Viewable(IdOf(widget)) &&
                   !x.Frame(IdOf(widget)).isEmpty();
        },
        kWaitMs);
    if (managed) {
        return ::testing::AssertionSuccess();
    }
    const QRect frame = x.Frame(IdOf(widget));
    return ::testing::AssertionFailure()
           << "WM_STATE " << x.WmState(IdOf(widget)) << ", viewable " << x.Viewable(IdOf(widget))
           << ", frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
           << frame.height() << ", Qt visible " << widget.isVisible();
}

}  // namespace klw::testing
