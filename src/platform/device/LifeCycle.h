// LifeCycle: the application's life-cycle events (became active, will resign
// active, entered background, will enter foreground, will terminate, memory
// warning), taken from the application's state and its end, or from its
// window (focus, hidden or minimised as the background, closing as the end);
// tests post them directly.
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

    // Follows the application's state changes and its quitting: active
    // becomes DidBecomeActive (after WillEnterForeground when it was hidden),
    // inactive WillResignActive, hidden or suspended DidEnterBackground (after
    // WillResignActive when it was active), quitting WillTerminate, once.
    void follow(QGuiApplication* application);
    // Follows the window: its focus is active or inactive, hidden or
    // minimised is the background, closing it is the end.
    void watchWindow(QWindow* window);
    // Tests: forget the state seen so far (the next terminate is posted again).
    void reset();

    void post(Event event);
    // The application's state changed (what follow() connects; tests call it).
    void applicationStateChanged(Qt::ApplicationState state);

Q_SIGNALS:
    void didBecomeActive();
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();
    void didReceiveMemoryWarning();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LifeCycle() = default;
    void windowChanged();
    QPointer<QWindow> window_;

    enum class Seen { Active, Inactive, Background };
    Seen seen_ = Seen::Inactive;
    bool terminated_ = false;
};
