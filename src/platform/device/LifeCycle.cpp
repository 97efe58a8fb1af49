#include "LifeCycle.h"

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
}

void LifeCycle::reset()
{
    seen_ = Seen::Inactive;
    terminated_ = false;
}

void LifeCycle::applicationStateChanged(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        if (seen_ == Seen::Active)
            break;
        if (seen_ == Seen::Background)
            post(Event::WillEnterForeground);
        seen_ = Seen::Active;
        post(Event::DidBecomeActive);
        break;
    case Qt::ApplicationInactive:
        if (seen_ == Seen::Active) {
            seen_ = Seen::Inactive;
            post(Event::WillResignActive);
        }
        break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        if (seen_ == Seen::Background)
            break;
        if (seen_ == Seen::Active)
            post(Event::WillResignActive);
        seen_ = Seen::Background;
        post(Event::DidEnterBackground);
        break;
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
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (!window)
        return;
    window->installEventFilter(this);
    connect(window, &QWindow::activeChanged, this, &LifeCycle::windowChanged, Qt::UniqueConnection);
    connect(window, &QWindow::visibilityChanged, this, &LifeCycle::windowChanged, Qt::UniqueConnection);
}

void LifeCycle::windowChanged()
{
    if (!window_)
        return;
    const QWindow::Visibility v = window_->visibility();
    if (v == QWindow::Hidden || v == QWindow::Minimized)
        applicationStateChanged(Qt::ApplicationHidden);
    else if (window_->isActive() && seen_ != Seen::Active)
        applicationStateChanged(Qt::ApplicationActive);
    else if (!window_->isActive() && seen_ == Seen::Active)
        applicationStateChanged(Qt::ApplicationInactive);
}

bool LifeCycle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Close)
        post(Event::WillTerminate);
    return QObject::eventFilter(watched, event);
}
