// The process as far as it is built: a Qt application that logs the system's
// diagnostic lines and connects the server addresses it is given on its
// command line (host[:port]), from a start-up thread as the saved state will.
#include "Log.h"
#include "NotificationCenter.h"
#include "ServerEvents.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

#include <QApplication>
#include <QThread>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvex VYX"));
    QApplication::setApplicationVersion(QStringLiteral(KALVEX_VERSION));
    Log::line(QStringLiteral("start App"));

    // Every server's stream reports its state as it goes (5: subscribed).
    QObject watcher;
    NotificationCenter::defaultCenter().addObserver(&watcher, ServerEvent::notificationName(ServerEvent::ServerAdded), nullptr,
                                                    [&watcher](const Notification& n) {
        auto* server = qobject_cast<ZVServer*>(n.object);
        if (!server || !server->notificationStream())
            return;
        const QString identity = server->urlIdentity();
        Log::line(QStringLiteral("Stream %1: state %2").arg(identity).arg(server->notificationStream()->sState()));
        QObject::connect(server->notificationStream(), &ZVNotificationStream::stateChanged, &watcher, [identity](int state) {
            Log::line(QStringLiteral("Stream %1: state %2").arg(identity).arg(state));
        });
    });

    const QStringList addresses = app.arguments().mid(1);
    if (addresses.isEmpty())
        Log::line(QStringLiteral("No server address given (kalvex host[:port] ...)"));
    QThread* startup = QThread::create([addresses] {
        for (const QString& address : addresses) {
            if (!ZVServer::reachableServer(address, QString(), true))
                Log::line(QStringLiteral("Server not reachable: %1").arg(address));
        }
    });
    startup->start();

    const int result = app.exec();
    // The start-up thread may still be handing a server over.
    while (!startup->wait(50))
        QCoreApplication::processEvents();
    delete startup;
    ZVServer::disconnectAllServers(true);
    return result;
}
