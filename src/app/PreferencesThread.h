// PreferencesThread: the first server connections of start-up, off the main
// thread: the remembered server ("server_URL", the online service when that
// is its address) and the addresses given on the command line, one further
// thread per saved configuration with Wake-on-LAN on, and last the discovery
// of servers and players. The threads get their inputs when they start and
// hand every change to the main thread.
#pragma once

#include "Value.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QThread;

class PreferencesThread {
public:
    // Read on the main thread when the thread starts.
    struct Inputs {
        QString serverURL;         // "server_URL", or empty
        Value serverconfigs;       // "serverconfigs" as stored
        QStringList addresses;     // given on the command line
    };
    // Run on the main thread: the first two without waiting, addDiscovery waited for.
    struct MainThreadSteps {
        std::function<void()> removeServerURL;
        std::function<void()> addDiscovery;
    };

    // The steps run in the context's thread and are dropped once it is gone.
    explicit PreferencesThread(QObject* mainThreadContext);
    ~PreferencesThread();
    PreferencesThread(const PreferencesThread&) = delete;
    PreferencesThread& operator=(const PreferencesThread&) = delete;

    void start(const Inputs& inputs, MainThreadSteps steps);
    // Until every thread it started has ended; the main thread's work goes on meanwhile.
    void waitForAll();
    int runningThreads() const;

    // The address a saved configuration's "URL" is reached at: one trailing
    // "/" and a trailing ":9000" dropped, a leading "http://" dropped, lower case.
    static QString configurationAddress(const QString& url);
    // The addresses of the configurations whose "useWOL" has bit 256, in order;
    // entries that are no dictionaries or have no "URL" text are skipped.
    static QStringList wakeOnLanAddresses(const Value& serverconfigs);

private:
    void run(const Inputs& inputs, const MainThreadSteps& steps);
    // reachSCThread: one configuration's server, made when its host is reachable.
    void reachConfiguredServer(const QString& address);
    void launch(std::function<void()> work);
    void onMainThread(const std::function<void()>& step, bool wait) const;

    QObject* context_;
    mutable QMutex threadsMutex_;
    std::vector<std::unique_ptr<QThread>> threads_;
};
