/*
 * Sends a desktop notice in two asynchronous steps: a question about the server's capabilities,
 * then, from the handler of its answer, the notice itself. The box wrapper starts this for due
 * messages before it passes the box on, and the caller gets the inner box's result.
 */
#include "desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "date_time.h"
#include "due_run_dispatcher.h"
#include "qt_text.h"

namespace klw {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

QDBusMessage Call(const char* method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

void DesktopNotifications::Send(const QString& summary, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // The watcher is a child of this object, so an answer outstanding at its destruction calls
    // nothing. The handler copies both strings because it runs from the event loop, after Send has
    // returned.
    auto* asked = new QDBusPendingCallWatcher(bus.asyncCall(Call("GetCapabilities")), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this, [this, asked, summary, body] {
        asked->deleteLater();
        const QDBusPendingReply<QStringList> capabilities = *asked;
        // Other errors still send the notice, with markup false and the body unescaped.
        if (capabilities.isError() && capabilities.error().type() == QDBusError::ServiceUnknown) {
            return;  // no notification server
        }
        Notify(summary, body,
               capabilities.isValid() && capabilities.value().contains("body-markup"));
    });
}

void DesktopNotifications::Notify(const QString& summary, const QString& body, bool markup) {
    QDBusMessage notify = Call("Notify");
    const QVariantMap hints = {{QStringLiteral("desktop-entry"), QStringLiteral("klockwrd")}};
    // 0u asks for a new notice instead of replacing one, and -1 leaves the duration to the server.
    // The argument types form the D-Bus signature, so 0u must stay unsigned.
    notify << QStringLiteral("Klockwarden") << 0u << QStringLiteral("klockwrd") << summary
           << (markup ? body.toHtmlEscaped() : body) << QStringList() << hints << -1;
    QDBusConnection::sessionBus().send(notify);
}

int NotifyingBoxes::Show(std::string_view text, std::string_view caption, unsigned style) {
    if (sender_ != nullptr && caption == kMessageCaption && enabled_()) {
        const DateTime now = clock_.Now(false).moment;
        const std::string time = NumberText(now.Hour, 2) + ":" + NumberText(now.Minute, 2);
        // The box shows its CR characters as line breaks.
        sender_->Send(QStringLiteral("Nachricht um ") + QString::fromStdString(time),
                      QStringFromCp1252(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    }
    return boxes_.Show(text, caption, style);
}

}  // namespace klw
