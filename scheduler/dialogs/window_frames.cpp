#include "window_frames.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>

#if KLW_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace klw {

namespace {

constexpr const char* kIconProperty = "klwIcon";

// The frame the window manager gave the last window whose frame became known.
QMargins& LastFrame() {
    static QMargins frame;
    return frame;
}

// The frame the window manager put around the shown window; none while it has none (not shown
// yet, not framed yet, or no window manager). Asked of the platform window: the widget's own
// copy of its frame learns of the window manager's reparenting late. While the reparenting is
// under way the platform can report margins measured against a frame that is not laid out yet
// (negative, minus the window's size): those are no frame either.
QMargins FrameOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    if (handle == nullptr || !window.isVisible()) {
        return QMargins();
    }
    const QMargins frame = handle->frameMargins();
    const bool laidOut =
        frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
    return laidOut ? frame : QMargins();
}

bool FrameKnown(const QWidget& window) {
    return !FrameOf(window).isNull();
}

QRect ScreenArea(const QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect();
}

// Where the window's frame stands when the window is centred; none without a screen.
std::optional<QPoint> CentrePlace(const QWidget& window, QMargins frame) {
    const QRect area = ScreenArea(window);
    if (area.isEmpty()) {
        return std::nullopt;
    }
    const QSize outer = window.size().grownBy(frame);
    return QPoint(area.x() + (area.width() - outer.width()) / 2,
                  area.y() + (area.height() - outer.height()) / 2);
}

void MoveToCentre(QWidget& window, QMargins frame) {
    const std::optional<QPoint> centre = CentrePlace(window, frame);
    if (!centre) {
        return;
    }
    const QPoint place = *centre;
    if (FrameKnown(window)) {
        window.windowHandle()->setFramePosition(place);
    } else if (window.testAttribute(Qt::WA_WState_Created)) {
        // A window that exists but has no frame yet is placed by its client area.
        window.move(place + QPoint(frame.left(), frame.top()));
    } else {
        // One that does not exist yet Qt places by its frame once the frame is known.
        window.move(place);
    }
}

// Centres a window once more when the window manager has framed it, which Qt reports by no
// event of its own: from its showing on, it looks every few milliseconds for a while, until the
// window system has the frame in the middle. A move asked for while the window manager is still
// framing the window can land beside the place asked for (Qt's idea of the frame is not settled
// yet), so each move is checked against where the window system put it, and the next one is
// asked for that much further over.
class RecentreWhenFramed : public QObject {
  public:
    explicit RecentreWhenFramed(QWidget& window) : QObject(&window), window_(&window) {
        window.installEventFilter(this);
        poll_.setInterval(kPollMs);
        connect(&poll_, &QTimer::timeout, this, &RecentreWhenFramed::Look);
        if (window.isVisible()) {
            poll_.start();
        }
    }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == window_ && event->type() == QEvent::Show) {
            poll_.start();
        } else if (object == window_ && event->type() == QEvent::Hide) {
            Done();
        }
        return false;
    }

  private:
    static constexpr int kPollMs = 10;
    static constexpr int kLooks = 300;      // three seconds, then the window keeps its place
    static constexpr int kSettleLooks = 5;  // how long a move may take to show

    void Look() {
        if (!window_ || ++looks_ >= kLooks) {
            Done();
            return;
        }
        if (!FrameKnown(*window_)) {
            return;
        }
        const QMargins frame = FrameOf(*window_);
        LastFrame() = frame;
        const std::optional<QPoint> centre = CentrePlace(*window_, frame);
        if (!centre) {
            Done();
            return;
        }
        const QPoint standing = ScreenOrigin(*window_) - QPoint(frame.left(), frame.top());
        if (standing == *centre) {
            Done();
            return;
        }
        if (asked_ && standing == before_ && looks_ - askedAt_ < kSettleLooks) {
            return;  // the last move has not shown yet
        }
        if (asked_) {
            shift_ += *centre - standing;
        }
        before_ = standing;
        asked_ = true;
        askedAt_ = looks_;
        window_->windowHandle()->setFramePosition(*centre + shift_);
    }

    void Done() {
        poll_.stop();
        if (window_) {
            window_->removeEventFilter(this);
        }
        deleteLater();
    }

    QPointer<QWidget> window_;
    QTimer poll_;
    int looks_ = 0;
    bool asked_ = false;  // a move has been asked for since the frame became known
    int askedAt_ = 0;
    QPoint before_;  // where the frame stood when the last move was asked for
    QPoint shift_;   // how far beside the place asked for the window system puts the frame
};

class RestoreWhenMinimised : public QObject {
  public:
    explicit RestoreWhenMinimised(QWidget& window) : QObject(&window) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::WindowStateChange && window != nullptr &&
            (window->windowState() & Qt::WindowMinimized)) {
            // After the state change is through, as a user would click it back.
            QTimer::singleShot(0, window, [window = QPointer<QWidget>(window)] {
                if (window && (window->windowState() & Qt::WindowMinimized)) {
                    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                    window->show();
                    window->raise();
                }
            });
        }
        return false;
    }
};

#if KLW_HAVE_XCB
// The X server counts device pixels; Qt and everything the program does with positions count
// logical ones, which are device pixels divided by the scale factor (QT_SCALE_FACTOR,
// QT_SCREEN_SCALE_FACTORS). Each screen keeps its top left corner in both, as Qt scales it.
QPoint LogicalFromDevice(QPoint device, const QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    const qreal scale = window.devicePixelRatio();
    if (screen == nullptr || scale <= 0) {
        return device;
    }
    const QPoint corner = screen->geometry().topLeft();
    return (device - corner) / scale + corner;
}
#endif

}  // namespace

void MarkAsIcon(QWidget& icon) {
    icon.setProperty(kIconProperty, true);
}

QWidget* ModalParent(QWidget* owner) {
    return owner != nullptr && owner->property(kIconProperty).toBool() ? nullptr : owner;
}

void UseModalFrame(QWidget& window) {
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    KeepRestored(window);
}

void KeepRestored(QWidget& window) {
    new RestoreWhenMinimised(window);
}

void CenterWindow(QWidget& window) {
    if (FrameKnown(window)) {
        MoveToCentre(window, FrameOf(window));
        return;
    }
    MoveToCentre(window, LastFrame());
    new RecentreWhenFramed(window);
}

QPoint ScreenOrigin(const QWidget& window) {
#if KLW_HAVE_XCB
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 != nullptr && x11->connection() != nullptr && window.internalWinId() != 0) {
        xcb_connection_t* connection = x11->connection();
        const auto id = static_cast<xcb_window_t>(window.internalWinId());
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
        if (geometry != nullptr) {
            const xcb_window_t root = geometry->root;
            std::free(geometry);
            xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
                connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
            if (place != nullptr) {
                const QPoint origin(place->dst_x, place->dst_y);
                std::free(place);
                return LogicalFromDevice(origin, window);
            }
        }
    }
#endif
    return window.mapToGlobal(QPoint(0, 0));
}

}  // namespace klw
