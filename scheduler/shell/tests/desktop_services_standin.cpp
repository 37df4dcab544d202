// Stands in for a desktop's session services on a private session bus, for the tests of the
// tray form and the desktop notifications:
//
//   klw_desktop_services_standin [--watcher] [--notifications FILE] [--markup]
//
// --watcher           the panel's StatusNotifierWatcher (org.kde.StatusNotifierWatcher), with a
//                     host registered, so programs put their items into the "tray"
// --notifications F   a notification server (org.freedesktop.Notifications) that writes every
//                     Notify call it gets as one line to F: application, icon, summary, body,
//                     the hints' desktop-entry and the timeout, separated by tabs; tabs and line
//                     breaks inside are written as \t and \n
// --markup            the server also offers "body-markup"
//
// It prints "ready" on standard output once its names are on the bus, and runs until it is
// ended.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

namespace {

// Keeps the registered items and drops one when its service leaves the bus, so a program that ends
// without a word does not stay in the list. It knows nothing of the D-Bus interface, which the
// adaptor below provides.
class Watcher : public QObject {
    Q_OBJECT
  public:
    Watcher() {
        gone_.setConnection(QDBusConnection::sessionBus());
        gone_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&gone_, &QDBusServiceWatcher::serviceUnregistered, this, &Watcher::Forget);
    }

    QStringList items;

    void Register(const QString& service) {
        // A repeated registration changes nothing and emits no second signal.
        if (!items.contains(service)) {
            items << service;
            gone_.addWatchedService(service);
            emit ItemRegistered(service);
        }
    }

  signals:
    void ItemRegistered(const QString& service);
    void ItemUnregistered(const QString& service);

  private:
    void Forget(const QString& service) {
        items.removeAll(service);
        gone_.removeWatchedService(service);
        emit ItemUnregistered(service);
    }

    QDBusServiceWatcher gone_;
};

// Publishes the watcher under the interface name in Q_CLASSINFO. Calls and property reads go to
// the watcher, and its signals are passed on as the D-Bus signals, so the slot, signal and
// property names are part of the protocol and must stay as they are.
class WatcherAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
  public:
    explicit WatcherAdaptor(Watcher* watcher) : QDBusAbstractAdaptor(watcher), watcher_(watcher) {
        connect(watcher, &Watcher::ItemRegistered, this,
                &WatcherAdaptor::StatusNotifierItemRegistered);
        connect(watcher, &Watcher::ItemUnregistered, this,
                &WatcherAdaptor::StatusNotifierItemUnregistered);
    }
    QStringList RegisteredStatusNotifierItems() const { return watcher_->items; }
    // Fixed at true, so that a program asking whether a tray exists is told yes without any host
    // having registered.
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }

  public slots:
    void RegisterStatusNotifierItem(const QString& service) { watcher_->Register(service); }
    void RegisterStatusNotifierHost(const QString&) {}

  signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

  private:
    Watcher* watcher_;
};

// Backslashes go first: done last, that step would double the ones just written for tabs and line
// breaks. A tab becomes \t, while a typed backslash and t become \\t, so the two stay distinct in
// the log.
QString Escaped(QString text) {
    return text.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n");
}

// Has no adaptor: its own public slots are the D-Bus methods, so their parameter types and order
// form the signatures callers rely on.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    NotificationServer(const QString& logPath, bool markup) : log_(logPath), markup_(markup) {}

  public slots:
    uint Notify(const QString& application, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout) {
        Q_UNUSED(actions);
        // Opened at the first call and kept open, appending to what the file holds. If it cannot
        // be opened the line is dropped, but the caller still gets an id.
        if (log_.isOpen() || log_.open(QIODevice::Append | QIODevice::Text)) {
            const QStringList fields = {application,
                                        icon,
                                        summary,
                                        body,
                                        hints.value("desktop-entry").toString(),
                                        QString::number(timeout)};
            QStringList escaped;
            for (const QString& field : fields) {
                escaped << Escaped(field);
            }
            log_.write((escaped.join('\t') + '\n').toUtf8());
            // Lets a test read the line while this process is still running.
            log_.flush();
        }
        // New notifications get 1, 2 and so on. Replacing number 1 returns 1 and leaves the
        // counter alone, and 0 means that nothing is replaced.
        return replacesId != 0 ? replacesId : ++lastId_;
    }
    QStringList GetCapabilities() const {
        return markup_ ? QStringList{"body", "body-markup"} : QStringList{"body"};
    }
    // Qt sends the return value first and then the reference parameters, so the reply is four
    // strings: name, vendor, version and specification version.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) const {
        vendor = "Klockwarden-Tests";
        version = "1";
        specVersion = "1.2";
        return "Stand-in";
    }
    // Does nothing, but has to exist so that the call is answered without an error.
    void CloseNotification(uint) {}

  private:
    QFile log_;
    bool markup_;
    uint lastId_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fputs("no session bus\n", stderr);
        return 1;
    }
    Watcher watcher;
    // Belongs to the watcher as its child, and has to exist before registerObject, which by
    // default exports only an object's adaptors.
    new WatcherAdaptor(&watcher);
    // The object is registered before the name, so a client that sees the name appear finds the
    // object already there.
    if (arguments.contains("--watcher") &&
        (!bus.registerObject("/StatusNotifierWatcher", &watcher) ||
         !bus.registerService("org.kde.StatusNotifierWatcher"))) {
        std::fputs("the watcher's name is taken\n", stderr);
        return 1;
    }
    const int logIndex = static_cast<int>(arguments.indexOf("--notifications"));
    // Declared outside the block because the bus keeps using the object until exec returns.
    std::unique_ptr<NotificationServer> server;
    // indexOf gives -1 when the option is absent, and index 0 is the program itself. With
    // "--notifications" as the last argument there is no file, so no server is started.
    if (logIndex > 0 && logIndex + 1 < arguments.size()) {
        server = std::make_unique<NotificationServer>(arguments.at(logIndex + 1),
                                                      arguments.contains("--markup"));
        // ExportAllSlots is needed because the default would export adaptors only, and this object
        // has none.
        if (!bus.registerObject("/org/freedesktop/Notifications", server.get(),
                                QDBusConnection::ExportAllSlots) ||
            !bus.registerService("org.freedesktop.Notifications")) {
            std::fputs("the notification server's name is taken\n", stderr);
            return 1;
        }
    }
    std::puts("ready");
    // Output to a pipe is buffered, so without the flush a script waiting for "ready" would see
    // nothing while exec runs.
    std::fflush(stdout);
    return application.exec();
}

#include "desktop_services_standin.moc"
