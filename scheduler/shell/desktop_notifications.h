#pragma once

// Desktop notifications: due messages also shown where the desktop shows notices of its
// programs (org.freedesktop.Notifications on the session bus), for desktops on which a box in
// the middle of the screen is easily missed. The message box stays; the notification comes with
// it.

#include <QObject>
#include <QString>
#include <functional>

#include "platform.h"

namespace klw {

class NotificationSender {
  public:
    virtual ~NotificationSender() = default;
    // A notification with a summary line and a body of plain text.
    virtual void Send(const QString& summary, const QString& body) = 0;
};

// Over D-Bus, without waiting for the server: the application "Klockwarden" with the icon
// theme's icon "klockwrd", shown for as long as the server shows notices. The server is asked
// for its capabilities first, so the body is escaped only where the server reads it as markup.
// Without a session bus or a notification server nothing happens.
class DesktopNotifications : public QObject, public NotificationSender {
    Q_OBJECT
  public:
    void Send(const QString& summary, const QString& body) override;

  private:
    void Notify(const QString& summary, const QString& body, bool markup);
};

// The message boxes of due message entries (caption "Klockwarden - Nachricht"), also as a
// notification while `enabled` says so: "Nachricht um <hh:mm>" with the entry's text, the time
// the minute the box opens, which is the minute the entry was due. Every box is then shown by
// the boxes given.
class NotifyingBoxes : public MessageBoxService {
  public:
    NotifyingBoxes(MessageBoxService& boxes, ClockService& clock, std::function<bool()> enabled,
                   NotificationSender* sender)
        : boxes_(boxes), clock_(clock), enabled_(std::move(enabled)), sender_(sender) {}

    int Show(std::string_view text, std::string_view caption, unsigned style) override;

  private:
    MessageBoxService& boxes_;
    ClockService& clock_;
    std::function<bool()> enabled_;
    NotificationSender* sender_;
};

}  // namespace klw
