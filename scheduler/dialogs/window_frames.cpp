#include "window_frames.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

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

QMargins FrameOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

bool FrameKnown(const QWidget& window) {
    return window.isVisible() && window.frameGeometry() != window.geometry();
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
    QPoint place(area.x() + (area.width() - outer.width()) / 2,
                 area.y() + (area.height() - outer.height()) / 2);
    // Qt places a window that does not exist yet by its frame once the frame is known; one that
    // exists it moves by its frame only when it knows the frame, else by its client area.
    if (window.testAttribute(Qt::WA_WState_Created) && !FrameKnown(window)) {
        place += QPoint(frame.left(), frame.top());
    }
    window.move(place);
}

// Waits for the window manager's frame around a centred window and centres it once more with
// it; then it has done its work.
class RecentreWhenFramed : public QObject {
  public:
    explicit RecentreWhenFramed(QWidget& window) : QObject(&window), window_(&window) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object != window_) {
            return false;
        }
        if (event->type() == QEvent::Hide) {
            Done();
        } else if (FrameKnown(*window_)) {
            // The frame comes with the window manager's reparenting, which Qt reports by no
            // event of its own: the first event after it will do.
            const QMargins frame = FrameOf(*window_);
            LastFrame() = frame;
            // Once the event is through: the move must not run inside another event.
            QTimer::singleShot(0, window_, [window = window_, frame] {
                if (window) {
                    MoveToCentre(*window, frame);
                }
            });
            Done();
        }
        return false;
    }

  private:
    void Done() {
        window_->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> window_;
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
