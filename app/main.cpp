// The program: the application object, the delegate with its window, and
// the run loop. Addresses on the command line (host[:port]) are connected
// besides the remembered server. Ctrl+C and a polite kill end the run loop
// like closing the window does, so the state is stored on the way out.
#include "AccountSetupMenu.h"
#include "AlertPresenter.h"
#include "AppScreens.h"
#include "BVPlaylistItemContextMenu.h"
#include "BrowseScreens.h"
#include "ContextMenuScreens.h"
#include "DeviceKeys.h"
#include "DialogScreens.h"
#include "LifeCycle.h"
#include "MenuScreens.h"
#include "NavigationController.h"
#include "NowPlayingScreens.h"
#include "NowPlayingSeams.h"
#include "NowPlayingViewController.h"
#include "ScreenClasses.h"
#include "ZVSleepStateMachine.h"
#include "Window.h"
#include "LocalPlayerSetup.h"
#include "Log.h"
#include "ZVDiscoveryAccess.h"
#include "ZVBrowseLists.h"
#include "ZVServer.h"
#include "ZVSqueezeNetwork.h"
#include "ZVMainMenuTabs.h"
#include "ZorvoAppAppDelegate.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// Read end first, write end second; both are -1 until quitOnSignals() makes the pipe. At file
// scope because a signal handler gets no context argument.
int quitPipe[2] = {-1, -1};

// In a signal handler only async-signal-safe calls are allowed: write() is one,
// QCoreApplication::quit() is not. So a byte goes into the pipe, and the notifier quits from the
// event loop.
void requestQuit(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &byte, 1);
}

// Returns null when the pipe can't be made; SIGINT and SIGTERM then keep the handling they had.
std::unique_ptr<QSocketNotifier> quitOnSignals()
{
    if (::pipe(quitPipe) != 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(quitPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char byte;
        // Takes the byte out, since the notifier fires again as long as the pipe holds data. Two
        // signals mean two bytes and two activations.
        [[maybe_unused]] const ssize_t n = ::read(quitPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    // Set last, so the handler can't run before the pipe has real descriptors.
    std::signal(SIGINT, requestQuit);
    std::signal(SIGTERM, requestQuit);
    return notifier;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvex VYX"));
    QApplication::setApplicationVersion(QStringLiteral(KALVEX_VERSION));
    Log::line(QStringLiteral("start App"));
    // Needs the application object first, and is held to the end of main(): without the notifier a
    // signal would write a byte that nobody reads.
    const auto quitNotifier = quitOnSignals();
    LifeCycle::shared().follow(&app);

    // QApplication has already taken out the options Qt handles itself, and mid(1) drops the
    // program name: "kalvex alpha beta:9000" gives [alpha, beta:9000].
    const QStringList addresses = app.arguments().mid(1);
    if (addresses.isEmpty())
        Log::line(QStringLiteral("No server address given (kalvex host[:port] ...)"));

    // Declared outside the block below, so these three outlive everything made in it.
    ZVServerDiscoveryAccess discovery;
    ZVUdapAccess udap;
    ZVOnlineServiceAccess onlineService;
    ServerDiscoveryAccess::install(&discovery);
    UdapAccess::install(&udap);
    OnlineServiceAccess::install(&onlineService);

    int result = 0;
    {
        // Alerts that the layers without widgets ask for, over the window.
        AlertPresenter alerts;
        // The built-in player: its client for the player model, the audio session and the keep-alive.
        LocalPlayerSetup localPlayer([] { NowPlayingViewController::beginBlockVolumeUpdates(); });
        NowPlayingScreens::registerAll();
        AppScreens::registerAll();
        MenuScreens::registerAll();
        DialogScreens::registerAll();
        NowPlayingSeams::setTutorialFactory([] { return ScreenClasses::make(QStringLiteral("ZVHNowPlaying"), ScreenClasses::kPlainInit); });
        BrowseScreens::registerAll();
        ContextMenuScreens::registerAll();
        NowPlayingSeams::setContextMenuFactory([](const QString& title, const Dict& command, const Dict& context, const Dict& track) -> ViewController* {
            return BVPlaylistItemContextMenu::forTrack(title, QString(), command, Dict::null(), context, track);
        });
        DeviceKeys::install();
        BrowseScreenLists browseLists;
        BrowseListAccess::install(&browseLists);
        ZorvoAppAppDelegate delegate(addresses);
        delegate.setMainMenuTabs(new ZVMainMenuTabs(delegate, &delegate));
        ZVSqueezeNetwork::setAccountSetup([&delegate](ZVSqueezeNetwork&) {
            TabShell* shell = delegate.tabBarController();
            return AccountSetupMenu::present(shell ? shell->shellController() : nullptr);
        });
        // Asks the delegate at each use instead of keeping a pointer. The cast gives null for no
        // screen or one of another class, so each hook tests it.
        auto nowPlaying = [&delegate] { return qobject_cast<NowPlayingViewController*>(delegate.getNowPlaying()); };
        ZVSleepStateMachine::Hooks hooks;
        hooks.nowPlayingSuspend = [nowPlaying] {
            if (NowPlayingViewController* np = nowPlaying())
                np->suspend();
        };
        hooks.nowPlayingWakeup = [nowPlaying] {
            if (NowPlayingViewController* np = nowPlaying())
                np->wakeup();
        };
        hooks.refreshLibrary = [] { BrowseListAccess::shared().refreshLibrary(); };
        // Tells the caller whether the page was turned: false without a now-playing screen, when
        // it isn't visible in its navigation controller, or while it has a modal screen up.
        hooks.showPlayersPage = [nowPlaying] {
            NowPlayingViewController* np = nowPlaying();
            if (!np || !np->isVisible4NavigationController(np->navigationController()) || np->modalViewController())
                return false;
            np->goToPage(QStringLiteral("Multi Player"));
            return true;
        };
        // Declared after the delegate, which the hooks reach by reference, so it is destroyed
        // first.
        ZVSleepStateMachine sleep(hooks);
        AppSleepMachine::install(&sleep);
        // Comes after the registrations and installs above, so launch code finds them in place.
        delegate.didFinishLaunching();
        if (Window* window = delegate.window())
            LifeCycle::shared().watchWindow(window->windowHandle());
        result = app.exec();
        // The termination handler has stored the state (aboutToQuit).
        delegate.waitForStartupThreads();
        ZVServer::disconnectAllServers(true);
        // Uninstalled before the block ends, because the sleep machine and the browse lists are
        // its locals and the installed pointers would dangle.
        AppSleepMachine::install(nullptr);
        ZVSqueezeNetwork::setAccountSetup({});
        BrowseListAccess::install(nullptr);
    }
    // Cleared only after the block, whose destructors still run with these installed.
    OnlineServiceAccess::install(nullptr);
    ServerDiscoveryAccess::install(nullptr);
    UdapAccess::install(nullptr);
    return result;
}
