// ZorvoAppAppDelegate: the root object of the process. It owns the window,
// the shell, the application state and string table, the one Now Playing
// screen, the loading overlay and the server-password dialog; it runs the
// launch sequence (state, first connections on the preferences thread,
// strings, shell, main menu, window) and the life-cycle handlers, and it is
// what the model (AppDelegate) and the screens (AppScreenDelegate) ask.
#pragma once

#include "AlertViewDelegate.h"
#include "AppScreenDelegate.h"
#include "AppStateStore.h"
#include "MainMenuTabs.h"
#include "SettingsDefaults.h"
#include "NavigationController.h"
#include "ServerAnnounce.h"
#include "TabShell.h"
#include "View.h"
#include "ViewController.h"
#include "Window.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class PasswordDialog;
class PreferencesThread;
class ZVPasswordQuest;

class ZorvoAppAppDelegate : public QObject,
                            public AppScreenDelegate,
                            public ServerAnnounce,
                            public TabShellDelegate,
                            public MainMenuHost,
                            public AlertViewDelegate {
    Q_OBJECT
public:
    // addresses: servers to connect besides the remembered one (the command line).
    explicit ZorvoAppAppDelegate(const QStringList& addresses = {}, QObject* parent = nullptr);
    ~ZorvoAppAppDelegate() override;

    // appDelegate: the one delegate of the process, or none before it is made.
    static ZorvoAppAppDelegate* appDelegate();
    static bool doesMultitask();
    // Server image paths of remote services mapped to the images that stand in
    // for them; only paths whose image the application has are listed.
    static const QHash<QString, QImage>& replacementImages();
    static constexpr int kInvalidTask = 0;

    // application:didFinishLaunchingWithOptions:, then the first activation.
    bool didFinishLaunching();

    // Life-cycle handlers (LifeCycle's events reach them once launching finished).
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    void applicationDidReceiveMemoryWarning();

    AppStateStore& state() { return state_; }
    Window* window() const { return window_.get(); }
    TabShell* tabBarController() const override { return shell_; }
    // The old shell is released; the new one is owned by the delegate.
    void setTabBarController(TabShell* shell);
    // Not owned; installed before launching.
    void setMainMenuTabs(MainMenuTabs* tabs) { tabs_ = tabs; }
    MainMenuTabs* mainMenuTabs() const { return tabs_; }

    // Now Playing: made by class name on first use ("NowPlayingViewController").
    ViewController* NPviewController() const override { return nowPlaying_.data(); }
    ViewController* getNowPlaying() override;
    void rcWakeMe() override;
    void rcSleepMe() override;
    void registerForServerChange() override;
    // The current server changed: nothing to do here.
    void notifyServerChange(const Notification&) override {}
    View* shellView() override { return shell_ ? shell_->shellController()->view() : nullptr; }
    void showNowPlayingOnController(NavigationController* navigation, bool animated = true) override;
    // The More list's shortcut: Now Playing on the shell's More navigation controller.
    void showNowPlaying(QObject* sender) override;

    // The shared loading overlay (tag -4710), its label (tag 2) showing "LOADING".
    View* spinner() override;
    // The server-password dialog to fill, or none when it cannot be shown now.
    ZVPasswordQuest* showPasswordQuest();

    bool writeApplicationData(const QByteArray& data, const QString& fileName) const
    {
        return state_.writeApplicationData(data, fileName);
    }
    std::optional<QByteArray> applicationDataFromFile(const QString& fileName) const
    {
        return state_.applicationDataFromFile(fileName);
    }

    int backgroundTaskId() const { return bgTaskId_; }
    bool startedBefore() const { return startedBefore_; }
    void setStartedBefore(bool started) { startedBefore_ = started; }
    int sleepState() const { return sleepState_; }
    void setSleepState(int state) { sleepState_ = state; }

    // Counts this start of the version and, on its fifteenth, asks the user to
    // rate the application (nothing calls it at start-up).
    void ratingCheck();
    // The rating question's "Rate it!" opens the application's page.
    void alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) override;
    static inline const QString kRatingPage = QStringLiteral("https://www.kalvex.example/rate");

    // The preferences thread and the threads it started (tests wait for them).
    void waitForStartupThreads();

    // TabShellDelegate: the menu subsystem's tab operations answer.
    bool tabBarControllerShouldSelectViewController(TabShell* shell, ViewController* controller) override;
    void tabBarControllerDidSelectViewController(TabShell* shell, ViewController* controller) override;
    void tabBarControllerDidEndCustomizingViewControllers(TabShell* shell, const QList<ViewController*>& controllers,
                                                          bool changed) override;

private:
    void getPreferences();
    void addDiscovery();
    void followLifeCycle();
    void doShowPwdController();
    void storeEverything();

    SettingsDefaults settingsDefaults_;
    AppStateStore state_;
    std::unique_ptr<Window> window_;
    TabShell* shell_ = nullptr;
    MainMenuTabs* tabs_ = nullptr;
    QPointer<ViewController> nowPlaying_;
    QPointer<View> spinner_;
    QPointer<NavigationController> pwdParent_;
    PasswordDialog* passwordController_ = nullptr;
    std::unique_ptr<PreferencesThread> preferences_;
    QStringList addresses_;
    bool launched_ = false;
    bool startedBefore_ = false;
    int sleepState_ = 0;
    int bgTaskId_ = kInvalidTask;
};
