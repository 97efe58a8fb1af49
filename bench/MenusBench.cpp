// The main menu as the server pushes it: a complete menu of 300 items (into
// the registry, announced, and the tabs rebuilt), and a pushed change of 10
// items (into the registry and announced; the tabs are rebuilt at the next
// pass, off the push's own path). Each against parsing the same message
// alone: BM_MainMenuOverJson and BM_MenuChangeOverJson report the "ratio".
#include "BenchMain.h"
#include "Json.h"
#include "Log.h"
#include "MenuScreenNames.h"
#include "NavigationController.h"
#include "RatioInTurns.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "Window.h"
#include "ZVMainMenuTabs.h"
#include "ZVMenu.h"
#include "ZVMenuRegistry.h"
#include "ZVTabBarController.h"
#include "ZorvoMenuItems.h"

#include <benchmark/benchmark.h>

namespace {
const QString kPlayer = QStringLiteral("02:00:00:00:00:01");

// Items as the server sends them: a few nodes under "home", the rest spread over them and "myMusic".
List menuItems(int count, int firstId)
{
    List items;
    for (int i = 0; i < count; ++i) {
        const int n = firstId + i;
        Dict item{{"id", QStringLiteral("item%1").arg(n)},
                  {"text", QStringLiteral("Menu entry number %1").arg(n)},
                  {"weight", n % 100}};
        if (n % 30 == 0) {
            item.insert(QStringLiteral("node"), QStringLiteral("home"));
            item.insert(QStringLiteral("isANode"), 1);
        } else {
            item.insert(QStringLiteral("node"), n % 3 == 0 ? QStringLiteral("myMusic") : QStringLiteral("item%1").arg(n - n % 30));
            item.insert(QStringLiteral("actions"),
                        Dict{{"go", Dict{{"cmd", List{"plugin", "items"}}, {"params", Dict{{"menu", "plugin"}, {"item_id", n}}}}}});
            item.insert(QStringLiteral("window"), Dict{{"icon-id", QStringLiteral("plugins/x/icon%1.png").arg(n)}});
        }
        items.append(item);
    }
    return items;
}

QByteArray pushMessage(const List& items, const QString& change)
{
    return Json::write(List{Dict{{"channel", QStringLiteral("/fd719b82/slim/menustatus/") + kPlayer},
                                 {"data", List{"menustatus", items, change, kPlayer}}}});
}

class Host : public MainMenuHost {
public:
    Host() { window.setRootViewController(shell); }
    TabShell* tabBarController() const override { return shell; }
    ViewController* getNowPlaying() override { return nullptr; }
    ViewController* NPviewController() const override { return nullptr; }
    void showNowPlayingOnController(NavigationController*, bool) override {}
    void showNowPlaying(QObject*) override {}
    Window window;
    ZVTabBarController* shell = new ZVTabBarController(&window);  // the window's to delete
};

struct Bench {
    Bench()
    {
        Log::setSink([](const QString&) {});
        for (const QString& init : {MenuScreenNames::kNodeInit, MenuScreenNames::kRootCommandInit})
            ScreenClasses::registerScreen(MenuScreenNames::kMenuClass, init, [](const ScreenArguments& a) {
                auto* screen = new ViewController();
                screen->setTitle(a.title);
                return screen;
            });
        tabs = std::make_unique<ZVMainMenuTabs>(host);
        tabs->followMenuChanges();
        complete = pushMessage(menuItems(300, 1), QStringLiteral("add"));
        change = pushMessage(menuItems(10, 1000), QStringLiteral("add"));
    }
    // Parses and applies one pushed message; the pending tab rebuild runs when asked.
    void apply(const QByteArray& bytes, bool rebuild)
    {
        const List messages = Json::read(bytes).toList();
        ZVMenu::menusMaster()->popMainList(messages.at(0).toDict());
        if (rebuild)
            clock.runPending();
    }
    void reset()
    {
        ZVMenuRegistry::shared().clear();
        ZorvoMenuItems::initZorvoMenuItems(ZorvoMenuItems::kApplicationItems);
    }

    ManualClock& clock = Scheduler::useManualClock();
    Host host;
    std::unique_ptr<ZVMainMenuTabs> tabs;
    QByteArray complete;
    QByteArray change;
};

void BM_MainMenuOverJson(benchmark::State& state)
{
    Bench b;
    ratioInTurns(
        state,
        [&] {
            b.reset();
            b.apply(b.complete, true);
        },
        [&] { benchmark::DoNotOptimize(Json::read(b.complete)); });
    state.counters["tabs"] = double(b.host.shell->viewControllers().size());
}
BENCHMARK(BM_MainMenuOverJson);

void BM_MenuChangeOverJson(benchmark::State& state)
{
    Bench b;
    b.reset();
    b.apply(b.complete, true);
    ratioInTurns(
        state, [&] { b.apply(b.change, false); }, [&] { benchmark::DoNotOptimize(Json::read(b.change)); });
    state.counters["rebuildPending"] = b.tabs->hasPendingMenuChanges() ? 1 : 0;
    b.clock.runPending();
}
BENCHMARK(BM_MenuChangeOverJson);
}

void benchSetUp(BenchSetUp& setUp)
{
    setUp.application = BenchSetUp::Application::Widgets;
}
