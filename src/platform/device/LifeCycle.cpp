/*
 * Three inputs, the application state, the session lock and the window's visibility, are combined
 * by update() into one question: can the user see the application? Its answer is compared with
 * seen_, and only a change posts events, so repeated or overlapping inputs stay silent. Every
 * event goes out through post(), which turns it into a signal. Call follow() to connect the
 * application and the lock, and watchWindow() to add the window.
 */
#include "LifeCycle.h"

#include "Log.h"

#include <QDBusConnection>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

LifeCycle& LifeCycle::shared()
{
    static LifeCycle* instance = new LifeCycle();  // lives as long as the process
    return *instance;
}

void LifeCycle::follow(QGuiApplication* application)
{
    if (!application)
        return;
    connect(application, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationStateChanged(state); });
    connect(application, &QCoreApplication::aboutToQuit, this, [this] { post(Event::WillTerminate); });
    followSessionLock();
}

void LifeCycle::followSessionLock()
{
    // Once the bus has been connected, further follow() calls must not add the lock signal again,
    // while a call that found no bus leaves the flag false and can be retried.
    if (followsSessionLock_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Log::line(QStringLiteral("No session bus: a locked session is not seen"));
        return;
    }
    // Any sender and path: the services differ from desktop to desktop.
    for (const char* interface : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"})
        bus.connect(QString(), QString(), QString::fromLatin1(interface), QStringLiteral("ActiveChanged"), this,
                    SLOT(screenSaverActiveChanged(bool)));
    followsSessionLock_ = true;
}

// Only the observed state is forgotten; the watched window and the session bus connections stay.
void LifeCycle::reset()
{
    seen_ = Seen::NotYetActive;
    applicationHidden_ = false;
    sessionLocked_ = false;
    terminated_ = false;
}

void LifeCycle::applicationStateChanged(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        applicationHidden_ = false;
        // The first activation is posted here because update() reaches Active only from
        // Background. Returning at once keeps it to a single event, with no WillEnterForeground
        // before it.
        if (seen_ == Seen::NotYetActive) {
            seen_ = Seen::Active;
            post(Event::DidBecomeActive);
            return;
        }
        break;
    case Qt::ApplicationInactive:
        applicationHidden_ = false;
        break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        applicationHidden_ = true;
        break;
    }
    update();
}

void LifeCycle::sessionLockChanged(bool locked)
{
    sessionLocked_ = locked;
    update();
}

bool LifeCycle::windowOutOfSight() const
{
    // With no window watched, or after it was destroyed and the QPointer cleared, the window does
    // not count as hidden.
    if (!window_)
        return false;
    const QWindow::Visibility v = window_->visibility();
    return v == QWindow::Hidden || v == QWindow::Minimized;
}

void LifeCycle::update()
{
    // All three must allow sight: a window restored while the session is still locked leaves the
    // application in the background.
    const bool seen = !applicationHidden_ && !sessionLocked_ && !windowOutOfSight();
    if (!seen && seen_ != Seen::Background) {
        // An application hidden before its first activation was never active, so it gets
        // DidEnterBackground alone; showing it later gives WillEnterForeground, then
        // DidBecomeActive.
        if (seen_ == Seen::Active)
            post(Event::WillResignActive);
        seen_ = Seen::Background;
        post(Event::DidEnterBackground);
    } else if (seen && seen_ == Seen::Background) {
        post(Event::WillEnterForeground);
        seen_ = Seen::Active;
        post(Event::DidBecomeActive);
    }
}

void LifeCycle::post(Event event)
{
    switch (event) {
    case Event::DidBecomeActive:
        Q_EMIT didBecomeActive();
        break;
    case Event::WillResignActive:
        Q_EMIT willResignActive();
        break;
    case Event::DidEnterBackground:
        Q_EMIT didEnterBackground();
        break;
    case Event::WillEnterForeground:
        Q_EMIT willEnterForeground();
        break;
    case Event::WillTerminate:
        // Closing the window and the application's aboutToQuit can both arrive in one run; the
        // flag lets just the first through until reset().
        if (terminated_)
            return;
        terminated_ = true;
        Q_EMIT willTerminate();
        break;
    case Event::DidReceiveMemoryWarning:
        Q_EMIT didReceiveMemoryWarning();
        break;
    }
}

void LifeCycle::watchWindow(QWindow* window)
{
    // The filter must leave the old window first, so that this object filters one window at a
    // time.
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (!window)
        return;
    window->installEventFilter(this);
    // The unique connection keeps watching the same window twice from running update() twice per
    // change.
    connect(window, &QWindow::visibilityChanged, this, &LifeCycle::update, Qt::UniqueConnection);
}

bool LifeCycle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Close)
        post(Event::WillTerminate);
    return QObject::eventFilter(watched, event);
}
