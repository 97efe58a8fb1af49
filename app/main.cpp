// The process as far as it is built: it restores the application state and
// string table, connects the remembered server and the addresses given on
// its command line (host[:port]) from a start-up thread, logs the system's
// diagnostic lines, and stores the state again when it ends.
#include "AppStateStore.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "ServerEvents.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

int quitPipe[2] = {-1, -1};

void requestQuit(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &byte, 1);
}

// Ctrl+C and a polite kill end the run loop, so the state is stored on the way out.
std::unique_ptr<QSocketNotifier> quitOnSignals()
{
    if (::pipe(quitPipe) != 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(quitPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(quitPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    std::signal(SIGINT, requestQuit);
    std::signal(SIGTERM, requestQuit);
    return notifier;
}

void logStreamStates(QObject* watcher)
{
    // Every server's stream reports its state as it goes (5: subscribed).
    NotificationCenter::defaultCenter().addObserver(watcher, ServerEvent::notificationName(ServerEvent::ServerAdded), nullptr,
                                                    [watcher](const Notification& n) {
        auto* server = qobject_cast<ZVServer*>(n.object);
        if (!server || !server->notificationStream())
            return;
        const QString identity = server->urlIdentity();
        Log::line(QStringLiteral("Stream %1: state %2").arg(identity).arg(server->notificationStream()->sState()));
        QObject::connect(server->notificationStream(), &ZVNotificationStream::stateChanged, watcher, [identity](int state) {
            Log::line(QStringLiteral("Stream %1: state %2").arg(identity).arg(state));
        });
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvex VYX"));
    QApplication::setApplicationVersion(QStringLiteral(KALVEX_VERSION));
    Log::line(QStringLiteral("start App"));
    const auto quitNotifier = quitOnSignals();

    AppStateStore state;
    AppDelegate::install(&state);
    state.reloadAppData();

    QObject watcher;
    logStreamStates(&watcher);

    QStringList addresses = app.arguments().mid(1);
    // The remembered server is connected once, then forgotten until its stream opens again.
    const QString remembered = state.getAppStateForKey(QStringLiteral("server_URL")).toString();
    state.removeAppStateForKey(QStringLiteral("server_URL"));
    if (!remembered.isEmpty() && !addresses.contains(remembered))
        addresses.prepend(remembered);
    if (addresses.isEmpty())
        Log::line(QStringLiteral("No server address given (kalvex host[:port] ...)"));

    std::unique_ptr<QThread> startup(QThread::create([addresses] {
        for (const QString& address : addresses) {
            if (!ZVServer::reachableServer(address, QString(), true))
                Log::line(QStringLiteral("Server not reachable: %1").arg(address));
        }
    }));
    startup->start();
    state.parseTXT2GlobalDict4CurrentLanguage();

    const int result = app.exec();
    // The start-up thread may still be handing a server over.
    while (!startup->wait(50))
        QCoreApplication::processEvents();
    state.storeAppData();
    ZVServer::disconnectAllServers(true);
    AppDelegate::install(nullptr);
    return result;
}
