// LifeCycle: the application's life-cycle events (became active, will resign
// active, entered background, will enter foreground, will terminate, memory
// warning) from the application's state, its window, the session's screen
// lock and the application's end; tests post them directly.
//
// On the desktop "resign active" and "background" mean what they mean on the
// phone: the user can no longer see the application. They come together when
// the window is minimised or hidden, when the application's state says it is
// hidden or suspended, or when the session is locked (the screen saver's
// ActiveChanged signal on the session bus, from the freedesktop or the GNOME
// service). Seen again, it enters the foreground and becomes active. Focus
// alone changes nothing: a window behind another one is still on the screen.
#pragma once

#include <QObject>
#include <QPointer>

class QGuiApplication;
class QWindow;

class LifeCycle final : public QObject {
    Q_OBJECT
public:
    enum class Event { DidBecomeActive, WillResignActive, DidEnterBackground, WillEnterForeground, WillTerminate, DidReceiveMemoryWarning };

    static LifeCycle& shared();

    // Follows the application's state changes, the session's screen lock and
    // the quitting (WillTerminate, once).
    void follow(QGuiApplication* application);
    // Follows the window: minimised or hidden is the background, shown again
    // the foreground; closing it is the end.
    void watchWindow(QWindow* window);
    // Tests: forget the state seen so far (the next terminate is posted again).
    void reset();

    void post(Event event);
    // The application's state changed (what follow() connects; tests call
    // it): the first active state is the first activation; inactive (only the
    // focus went elsewhere) is still seen; hidden and suspended are not.
    void applicationStateChanged(Qt::ApplicationState state);
    // The session's lock came on or went (what follow() connects; tests call it).
    void sessionLockChanged(bool locked);

Q_SIGNALS:
    void didBecomeActive();
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();
    void didReceiveMemoryWarning();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void screenSaverActiveChanged(bool active) { sessionLockChanged(active); }

private:
    LifeCycle() = default;
    void followSessionLock();
    bool windowOutOfSight() const;
    // Posts the events that take the application to what the user can see now.
    void update();

    QPointer<QWindow> window_;
    enum class Seen { NotYetActive, Active, Background };
    Seen seen_ = Seen::NotYetActive;
    bool applicationHidden_ = false;
    bool sessionLocked_ = false;
    bool followsSessionLock_ = false;
    bool terminated_ = false;
};
