#include "window_frames.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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
// copy of its frame learns of the window manager's reparenting late.
QMargins FrameOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle != nullptr && window.isVisible() ? handle->frameMargins() : QMargins();
}

bool FrameKnown(const QWidget& window) {
    return !FrameOf(window).isNull();
}

QRect ScreenArea(const QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect();
}

void MoveToCentre(QWidget& window, QMargins frame) {
    const QRect area = ScreenArea(window);
    if (area.isEmpty()) {
        return;
    }
    const QSize outer = window.size().grownBy(frame);
    const QPoint place(area.x() + (area.width() - outer.width()) / 2,
                       area.y() + (area.height() - outer.height()) / 2);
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
// event of its own: from its showing on, it looks every few milliseconds for a while.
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
    static constexpr int kLooks = 300;  // three seconds, then the window keeps its place

    void Look() {
        if (!window_) {
            return;
        }
        if (FrameKnown(*window_)) {
            const QMargins frame = FrameOf(*window_);
            LastFrame() = frame;
            MoveToCentre(*window_, frame);
            Done();
        } else if (++looks_ >= kLooks) {
            Done();
        }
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
                return origin;
            }
        }
    }
#endif
    return window.mapToGlobal(QPoint(0, 0));
}

}  // namespace klw
