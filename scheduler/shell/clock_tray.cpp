/*
 * Puts the clock into the panel's tray and passes the user's requests back through callbacks.
 * Available has to be asked first and needs a running QGuiApplication, whose platform name it
 * reads. The icon stays hidden until the first SetPicture.
 */
#include "clock_tray.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QPixmap>

namespace klw {

namespace {

void EnableIn(QMenu& menu, unsigned command, bool enabled) {
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            // An item that opens a submenu is only descended into, never matched itself; the
            // search goes on after a hit, so every item with the command changes.
            EnableIn(*action->menu(), command, enabled);
        } else if (!action->isSeparator() && action->data().toUInt() == command) {
            action->setEnabled(enabled);
        }
    }
}

}  // namespace

bool ClockTray::Available() {
    const QString platform = QGuiApplication::platformName();
    const bool x11 = platform == QLatin1String("xcb");
    if (!x11 && !platform.startsWith(QLatin1String("wayland"))) {
        return false;
    }
    // The panel's watcher first: asked on the program's own bus connection, where Qt's check
    // would open a connection of its own each time.
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // The interface is null when there is no session bus connection.
    if (bus != nullptr &&
        bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        return true;
    }
    // Wayland has no XEmbed tray, so there the watcher alone decides.
    return x11 && QSystemTrayIcon::isSystemTrayAvailable();
}

ClockTray::ClockTray(std::unique_ptr<QMenu> menu, std::function<void()> open)
    : menu_(std::move(menu)) {
    icon_.setContextMenu(menu_.get());
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [open = std::move(open)](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as a middle click, are ignored.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    open();
                }
            });
}

void ClockTray::SetPicture(const QImage& picture, const QString& toolTip) {
    icon_.setIcon(QIcon(QPixmap::fromImage(picture)));
    icon_.setToolTip(toolTip);
    // Shown only once it has a picture.
    if (!icon_.isVisible()) {
        icon_.show();
    }
}

void ClockTray::EnableCommand(unsigned command, bool enabled) {
    EnableIn(*menu_, command, enabled);
}

}  // namespace klw
