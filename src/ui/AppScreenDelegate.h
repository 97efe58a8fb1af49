// AppScreenDelegate: what the shared screens and the shells ask of the
// application delegate: the one Now Playing screen, and whether launching
// finished in portrait (the Now Playing screen says so once its view has
// loaded). The application delegate installs itself at start-up; until then
// a stand-in answers that there is no Now Playing screen.
#pragma once

class View;
class ViewController;

class AppScreenDelegate {
public:
    static AppScreenDelegate& shared();
    // Not owned; nullptr restores the stand-in.
    static void install(AppScreenDelegate* delegate);

    virtual ~AppScreenDelegate() = default;

    // getNowPlaying: the one Now Playing screen, made on first use; none when it cannot be made.
    virtual ViewController* getNowPlaying() { return nullptr; }
    // The shell's view (the tab-bar controller's), over which pickers slide in; none without a shell.
    virtual View* shellView() { return nullptr; }
    // Registers the delegate for the current-server-changed event (its handler does nothing);
    // registering again changes nothing. The Now Playing screen does so whenever it disappears.
    virtual void registerForServerChange() {}
    // After a remote-control command: stay awake (play, skip) or let the application sleep (pause, stop).
    virtual void rcWakeMe() {}
    virtual void rcSleepMe() {}
    // NPviewController: the Now Playing screen once made; none before.
    virtual ViewController* NPviewController() const { return nullptr; }
    // The shared loading overlay (tag -4710) that list screens show while they load; none without one.
    virtual View* spinner() { return nullptr; }

    // Class-level, for the life of the process.
    static bool didFinishLaunchingInPortrait();
    static void setFinishedLaunchingInPortrait();
    static void resetForTests();
};
