/*
 * Starts the application, connects its life-cycle signals and owns the objects that outlast single
 * screens: window, shell, Now Playing screen and password dialog. didFinishLaunching loads the
 * stored state, starts the preference threads, builds the shell and its tabs and then reports the
 * first activation; from there the signals wake, suspend or store. The constructor installs this
 * object in several global places, and the destructor takes it out again in an order that leaves
 * no pointer to a deleted part. Much of the tab work is passed on to tabs_, which may be null.
 */
#include "ZorvoAppAppDelegate.h"

#include "ActivityIndicator.h"
#include "AlertView.h"
#include "AppScreenDelegate.h"
#include "AppSleepMachine.h"
#include "AppStateKeys.h"
#include "Application.h"
#include "BrowseListAccess.h"
#include "DeviceInfo.h"
#include "DiscoveryAccess.h"
#include "Label.h"
#include "LifeCycle.h"
#include "Log.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NowPlayingAccess.h"
#include "PasswordDialog.h"
#include "PreferencesThread.h"
#include "RatingQuestion.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "ShellChoice.h"
#include "UrlOpener.h"
#include "Window.h"
#include "ZVAuthChallenge.h"
#include "ZVJSONRPCRequest.h"
#include "ServerEvents.h"
#include "ZVServer.h"

#include <QFile>

namespace {
// Returns a reference, so the constructor and destructor can assign through it. A static inside a
// function is ready at its first use, whatever the order in which source files are initialised.
ZorvoAppAppDelegate*& theDelegate()
{
    static ZorvoAppAppDelegate* d = nullptr;
    return d;
}

constexpr double kPasswordDelay = 0.5;
constexpr int kSpinnerTag = -4710;
constexpr int kSpinnerLabelTag = 2;
const QString kNowPlayingClass = QStringLiteral("NowPlayingViewController");

QImage resourceImage(const QString& name)
{
    // The name is cut at its first dot and the vector form is tried first: "tab.png" looks for
    // tab.svg, then for tab.png itself. If neither exists the image is null.
    const QString base = QStringLiteral(":/images/") + name.section(u'.', 0, 0);
    for (const QString& path : {base + QStringLiteral(".svg"), QStringLiteral(":/images/") + name}) {
        if (QFile::exists(path))
            return QImage(path);
    }
    return QImage();
}
}

ZorvoAppAppDelegate::ZorvoAppAppDelegate(const QStringList& addresses, QObject* parent)
    : QObject(parent), addresses_(addresses)
{
    theDelegate() = this;
    state_.setSettingsClassSide(&settingsDefaults_);
    AppDelegate::install(&state_);
    AppScreenDelegate::install(this);
    // The provider captures this, which is why the destructor sets it back to null.
    ZVAuthChallenge::setPasswordQuestProvider([this] { return showPasswordQuest(); });
    // Texts fetched later (the server's "getstring") reach the pages already drawn.
    connect(&state_, &AppStateStore::stringTableChanged, this, [this] {
        // Before the Now Playing screen is made the pointer is null, the cast gives null and
        // nothing happens; the screen will read the new texts when it is built.
        if (auto* screen = dynamic_cast<NowPlayingScreenAccess*>(nowPlaying_.data()))
            screen->reInit();
    });
}

ZorvoAppAppDelegate::~ZorvoAppAppDelegate()
{
    // A start-up thread may still be handing a server to the main thread.
    waitForStartupThreads();
    ZVServer::unregisterNotifiersForTarget(this);
    ZVAuthChallenge::setPasswordQuestProvider(nullptr);
    tabs_ = nullptr;
    // The window lets go of the shell's controller before the shell is deleted.
    if (window_)
        window_->setRootViewController(nullptr);
    // A TabShell is not itself a QObject, so the cast crosses over to the controller behind it,
    // whose destructor then runs.
    delete dynamic_cast<QObject*>(shell_);
    shell_ = nullptr;
    delete nowPlaying_.data();
    // The password dialog is a child of this controller and goes with it.
    delete pwdParent_.data();
    window_.reset();
    AppScreenDelegate::install(nullptr);
    AppDelegate::install(nullptr);
    // A delegate made later may have taken the place already, and then it is left alone.
    if (theDelegate() == this)
        theDelegate() = nullptr;
}

ZorvoAppAppDelegate* ZorvoAppAppDelegate::appDelegate() { return theDelegate(); }

bool ZorvoAppAppDelegate::doesMultitask() { return DeviceInfo::multitaskingSupported(); }

const QHash<QString, QImage>& ZorvoAppAppDelegate::replacementImages()
{
    // Built on the first call and kept. Names with no image in the resources are left out, so a
    // lookup finds a usable image or no entry.
    static const QHash<QString, QImage> table = [] {
        QHash<QString, QImage> images;
        for (const auto& [path, name] : AppDelegate::replacementImages().entries()) {
            const QImage image = resourceImage(name.toString());
            if (!image.isNull())
                images.insert(path, image);
        }
        return images;
    }();
    return table;
}

// Takes over the shell and deletes the former one. Without the first test, setting the same shell
// again would delete the one being kept.
void ZorvoAppAppDelegate::setTabBarController(TabShell* shell)
{
    if (shell == shell_)
        return;
    delete dynamic_cast<QObject*>(shell_);
    shell_ = shell;
}

bool ZorvoAppAppDelegate::didFinishLaunching()
{
    bgTaskId_ = kInvalidTask;
    // Comes before getPreferences, which reads the server address and configurations from this
    // state.
    state_.reloadAppData();
    getPreferences();
    state_.parseTXT2GlobalDict4CurrentLanguage();

    if (!window_)
        window_ = std::make_unique<Window>();
    // A shell given earlier through setTabBarController is kept.
    if (!shell_)
        shell_ = createShell(this);
    shell_->setShellDelegate(this);
    window_->setRootViewController(shell_->shellController());

    if (tabs_) {
        tabs_->registerBuiltInItems();
        tabs_->createMainMenuModel();
        // A remembered tab is opened on the next pass of the event loop, where tabs_ is tested
        // again because it may be cleared by then. With none remembered, ZorvoHelp is opened at
        // once and taken back to its first screen.
        const QString openTab = state_.getAppStateForKey(AppStateKey::openTab).toString();
        if (!openTab.isEmpty()) {
            Scheduler::instance().nextPass(this, [this, openTab] {
                if (tabs_)
                    tabs_->makeMainMenu(openTab);
            });
        } else {
            tabs_->makeMainMenu(QStringLiteral("ZorvoHelp"));
            if (auto* nav = qobject_cast<NavigationController*>(shell_->selectedViewController()))
                nav->popToRootViewControllerAnimated(false);
        }
        tabs_->followMenuChanges();
    }

    Application::setStatusBarStyle(Application::StatusBarStyle::BlackTranslucent);
    window_->makeKeyAndVisible();
    Scheduler::instance().nextPass(this, [] { AppSleepMachine::shared().registerAudioSession(); });

    // Must come before launched_ is set, since followLifeCycle returns when it is, and before the
    // activation below, which would otherwise reach no slot.
    followLifeCycle();
    launched_ = true;
    // The first activation, at once; the window system's own, when it comes, is this one.
    LifeCycle::shared().applicationStateChanged(Qt::ApplicationActive);
    return true;
}

void ZorvoAppAppDelegate::getPreferences()
{
    // What the threads need is copied out of the state here, on the calling thread; the changes
    // they want made to this object are handed over as steps.
    PreferencesThread::Inputs inputs;
    inputs.serverURL = state_.getAppStateForKey(AppStateKey::serverURL).toString();
    inputs.serverconfigs = state_.getAppStateForKey(AppStateKey::serverconfigs);
    inputs.addresses = addresses_;
    PreferencesThread::MainThreadSteps steps;
    steps.removeServerURL = [this] { state_.removeAppStateForKey(AppStateKey::serverURL); };
    steps.addDiscovery = [this] { addDiscovery(); };
    preferences_ = std::make_unique<PreferencesThread>(this);
    preferences_->start(inputs, steps);

    if (state_.boolAppStateForKey(AppStateKey::preventSleep)) {
        Application::setIdleTimerDisabled(true);
        Application::setProximityMonitoringEnabled(true);
        // Read back after being switched on, because a device without the sensor leaves it off.
        Log::line(Application::isProximityMonitoringEnabled() ? QStringLiteral("we have proximity monitoring")
                                                               : QStringLiteral("we don't have proximity monitoring"));
    }
}

void ZorvoAppAppDelegate::addDiscovery()
{
    ServerDiscoveryAccess::shared().startDiscovery();
    UdapAccess::shared().callDiscoveryIfSuspended();
}

void ZorvoAppAppDelegate::waitForStartupThreads()
{
    // Null when the application never got as far as launching; then there is nothing to wait for.
    if (preferences_)
        preferences_->waitForAll();
}

void ZorvoAppAppDelegate::followLifeCycle()
{
    // Keeps a second launch call from connecting each signal twice, which would run every slot two
    // times.
    if (launched_)
        return;
    LifeCycle& life = LifeCycle::shared();
    connect(&life, &LifeCycle::didBecomeActive, this, &ZorvoAppAppDelegate::applicationDidBecomeActive);
    connect(&life, &LifeCycle::willResignActive, this, &ZorvoAppAppDelegate::applicationWillResignActive);
    connect(&life, &LifeCycle::didEnterBackground, this, &ZorvoAppAppDelegate::applicationDidEnterBackground);
    connect(&life, &LifeCycle::willEnterForeground, this, &ZorvoAppAppDelegate::applicationWillEnterForeground);
    connect(&life, &LifeCycle::willTerminate, this, &ZorvoAppAppDelegate::applicationWillTerminate);
    connect(&life, &LifeCycle::didReceiveMemoryWarning, this, &ZorvoAppAppDelegate::applicationDidReceiveMemoryWarning);
}

void ZorvoAppAppDelegate::applicationDidBecomeActive() { AppSleepMachine::shared().wakeApp(); }

void ZorvoAppAppDelegate::rcWakeMe() { AppSleepMachine::shared().rcWakeMe(); }

void ZorvoAppAppDelegate::rcSleepMe() { AppSleepMachine::shared().rcSleepMe(); }

void ZorvoAppAppDelegate::registerForServerChange()
{
    // Once, however often the Now Playing screen disappears.
    NotificationCenter::defaultCenter().removeObserver(this, ServerEvent::notificationName(ServerEvent::CurrentServerChanged));
    ZVServer::registerServerNotifier(this, ServerEvent::CurrentServerChanged);
}

void ZorvoAppAppDelegate::applicationWillResignActive() { AppSleepMachine::shared().suspendApp(true); }

void ZorvoAppAppDelegate::applicationDidEnterBackground()
{
    // The flag tells the two cases apart: true on losing the active state, false on going to the
    // background.
    AppSleepMachine::shared().suspendApp(false);
    // Stored here as well as on termination, because a mobile system may end an application in the
    // background without a further call.
    storeEverything();
    BrowseListAccess::shared().clearImageStack();
}

void ZorvoAppAppDelegate::applicationWillEnterForeground() { BrowseListAccess::shared().rePopulateNewMusic(); }

void ZorvoAppAppDelegate::applicationWillTerminate() { storeEverything(); }

void ZorvoAppAppDelegate::applicationDidReceiveMemoryWarning() { ZVJSONRPCRequest::collect_garbage(); }

void ZorvoAppAppDelegate::ratingCheck()
{
    const RatingQuestion::Step step = RatingQuestion::advance(state_.appState().value(RatingQuestion::kStateKey),
                                                              QStringLiteral(KALVEX_VERSION), Scheduler::instance().clock().secondsSince1970());
    // The new entry is recorded whether or not the question is asked, and before the alert is
    // shown, so the count goes on even if the alert is never answered.
    state_.addAppState(Value(step.entry), RatingQuestion::kStateKey);
    if (!step.ask)
        return;
    auto* alert = new AlertView(tr("Please Rate Zorvo"), tr("Do you like Zorvo?\nThen please rate it or leave a review in the App Store"), this,
                                tr("No, Thank You!"), {tr("Rate it!")});
    alert->show();
}

void ZorvoAppAppDelegate::alertViewClickedButtonAtIndex(AlertView*, int buttonIndex)
{
    // Button 0 is the refusal and 1 is "Rate it!", the first of the other buttons.
    if (buttonIndex == 1)
        UrlOpener::open(QUrl(kRatingPage), UrlOpener::Origin::Application);
}

void ZorvoAppAppDelegate::storeEverything()
{
    if (tabs_)
        tabs_->storeTabState();
    BrowseListAccess::shared().storeMasterLists();
    // Comes last, so that anything the tabs and lists put into the state is written with it.
    state_.storeAppData();
}

// Makes the screen on first use and returns the same one afterwards, so it keeps its state between
// visits. As a child of this object it is not tied to one navigation controller. Gives null when
// no such screen class can be made.
ViewController* ZorvoAppAppDelegate::getNowPlaying()
{
    if (nowPlaying_)
        return nowPlaying_.data();
    ViewController* made = ScreenClasses::make(kNowPlayingClass, ScreenClasses::kPlainInit);
    if (!made)
        return nullptr;
    made->setParent(this);
    made->setHidesBottomBarWhenPushed(true);
    nowPlaying_ = made;
    return made;
}

void ZorvoAppAppDelegate::showNowPlayingOnController(NavigationController* navigation, bool animated)
{
    ViewController* nowPlaying = getNowPlaying();
    if (!navigation || !nowPlaying)
        return;
    nowPlaying->setHidesBottomBarWhenPushed(true);
    // A screen already anywhere in the stack is not pushed a second time, nor brought to the top;
    // showNowPlaying does that for the More list.
    if (!navigation->viewControllers().contains(nowPlaying))
        navigation->pushViewController(nowPlaying, animated);
}

void ZorvoAppAppDelegate::showNowPlaying(QObject*)
{
    ViewController* nowPlaying = getNowPlaying();
    if (!nowPlaying)
        return;
    // Null for the side-menu shell, which has no More list.
    NavigationController* more = shell_ ? shell_->moreNavigationController() : nullptr;
    nowPlaying->setHidesBottomBarWhenPushed(true);
    // Without a More list nothing is pushed, but the bar is made opaque all the same.
    if (more && more->topViewController() != nowPlaying) {
        // Three cases: already on top, nothing to do; further down, go back to it; not in the
        // stack, push it.
        if (more->viewControllers().contains(nowPlaying))
            more->popToViewController(nowPlaying, true);
        else
            more->pushViewController(nowPlaying, true);
    }
    // The screen's own navigation controller, which need not be the More list.
    if (NavigationController* nav = nowPlaying->navigationController())
        nav->navigationBar()->setTranslucent(false);
}

View* ZorvoAppAppDelegate::spinner()
{
    // The overlay is held weakly: if it was deleted along with the view it was put in, the next
    // call builds a new one.
    if (spinner_)
        return spinner_.data();
    auto* overlay = new View(Rect(0, 0, 120, 90));
    overlay->setTag(kSpinnerTag);
    overlay->setBackgroundColor(QColor(0, 0, 0, 160));
    overlay->setCornerRadius(10);
    // With all four margins flexible the overlay keeps its size, and its place relative to the
    // view around it, when that view is resized.
    overlay->setAutoresizingMask(View::FlexibleLeftMargin | View::FlexibleRightMargin | View::FlexibleTopMargin |
                                 View::FlexibleBottomMargin);
    auto* wheel = new ActivityIndicator(ActivityIndicator::Style::WhiteLarge);
    wheel->setFrame(Rect(42, 14, 37, 37));
    wheel->setHidesWhenStopped(false);
    wheel->startAnimating();
    overlay->addSubview(wheel);
    auto* label = new Label(Rect(5, 58, 110, 22));
    label->setTag(kSpinnerLabelTag);
    label->setTextColor(QColor(255, 255, 255));
    label->setTextAlignment(Label::TextAlignment::Center);
    label->setText(state_.globalDictString(QStringLiteral("LOADING"), QStringLiteral("Loading...")));
    overlay->addSubview(label);
    spinner_ = overlay;
    return overlay;
}

// Returns the dialog before it is on screen, so the caller has the half second to fill it in. Null
// means no prompt can be made now: there is no shell, another modal screen is up, the dialog
// cannot be made, or it is already in use.
ZVPasswordQuest* ZorvoAppAppDelegate::showPasswordQuest()
{
    ViewController* shellController = shell_ ? shell_->shellController() : nullptr;
    if (!shellController || shellController->modalViewController())
        return nullptr;
    // The dialog belongs to pwdParent_, so if that is gone both are made anew.
    if (!passwordController_ || !pwdParent_) {
        ViewController* made = ScreenClasses::make(PasswordDialog::kClassName, ScreenClasses::kPlainInit);
        auto* dialog = dynamic_cast<PasswordDialog*>(made);
        if (!dialog) {
            // The object made is not a password dialog, and nobody else owns it yet.
            delete made;
            return nullptr;
        }
        passwordController_ = dialog;
        pwdParent_ = new NavigationController(made, this);
        made->setParent(pwdParent_);
    }
    if (passwordController_->isActive())
        return nullptr;
    Scheduler::instance().cancel(this, QStringLiteral("doShowPwdController"));
    Scheduler::instance().after(this, QStringLiteral("doShowPwdController"), kPasswordDelay, [this] { doShowPwdController(); });
    // Set at once and not when the dialog appears, so a second challenge during the delay is
    // turned away by the test above.
    passwordController_->setActive(true);
    return passwordController_;
}

void ZorvoAppAppDelegate::doShowPwdController()
{
    // The conditions are tested again because half a second has passed: the shell may be gone, or
    // another modal screen may have come up.
    ViewController* shellController = shell_ ? shell_->shellController() : nullptr;
    // A dialog that let its challenge go meanwhile (declined at once) is not shown.
    if (!shellController || !pwdParent_ || !passwordController_ || !passwordController_->isActive() ||
        shellController->modalViewController())
        return;
    shellController->presentModalViewController(pwdParent_, true);
}

bool ZorvoAppAppDelegate::tabBarControllerShouldSelectViewController(TabShell* shell, ViewController* controller)
{
    // Without a tab model every choice is allowed.
    return tabs_ ? tabs_->tabBarControllerShouldSelectViewController(shell, controller) : true;
}

void ZorvoAppAppDelegate::tabBarControllerDidSelectViewController(TabShell* shell, ViewController* controller)
{
    // Without a tab model the remembered tab is forgotten, so an old one is not opened at the next
    // start.
    if (tabs_)
        tabs_->tabBarControllerDidSelectViewController(shell, controller);
    else
        state_.removeAppStateForKey(AppStateKey::openTab);
}

void ZorvoAppAppDelegate::tabBarControllerDidEndCustomizingViewControllers(TabShell* shell, const QList<ViewController*>& controllers,
                                                                          bool changed)
{
    // Without a tab model the new order is not passed on to anyone.
    if (tabs_)
        tabs_->tabBarControllerDidEndCustomizingViewControllers(shell, controllers, changed);
}
