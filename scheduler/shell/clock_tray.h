#pragma once

// The clock in the panel's tray, the home it has where a floating window is foreign (GNOME,
// KDE, Wayland): a StatusNotifierItem where a panel runs a StatusNotifierWatcher (KDE, Xfce,
// LXQt, GNOME with an AppIndicator extension, also on Wayland), else on X11 an icon in an XEmbed
// tray (IceWM's task bar, for one). Qt's tray icon speaks both. It shows a picture the clock
// window draws, the window menu on a right click (a panel that shows menus itself gets it over
// D-Bus), and sends the tray's activation, a click or double click as the panel has it, as the
// request to open.

#include <QImage>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

namespace klw {

class ClockTray : public QObject {
    Q_OBJECT
  public:
    // Whether a tray takes items now: a StatusNotifierWatcher on the session bus, or on X11 an
    // XEmbed tray. Never on a platform without a desktop (offscreen).
    static bool Available();

    ClockTray(std::unique_ptr<QMenu> menu, std::function<void()> open);

    void SetPicture(const QImage& picture, const QString& toolTip);
    // Greys the menu's item of that command, or makes it choosable again.
    void EnableCommand(unsigned command, bool enabled);

    QMenu& Menu() { return *menu_; }
    const QSystemTrayIcon& Icon() const { return icon_; }

  private:
    std::unique_ptr<QMenu> menu_;  // before the icon, which shows it until it goes
    QSystemTrayIcon icon_;
};

}  // namespace klw
