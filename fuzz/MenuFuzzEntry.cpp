// Fuzzing entry of the menu pages: the input is JSON text as the server sent
// it. A list is taken as pushed main-menu messages (each into the main-menu
// object and the registry), a dictionary as a menu page (an inline menu, then
// the first page of a command menu). Then the registry's home and "myMusic"
// nodes make node menus, and every row of every menu is read.
#include "AppDelegate.h"
#include "FuzzInput.h"
#include "Json.h"
#include "Scheduler.h"
#include "ZVCollation.h"
#include "ZVMenu.h"
#include "ZVMenuRegistry.h"
#include "ZVSortFlags.h"
#include "ZorvoMenuItems.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {
struct Setup {
    Setup()
    {
        FuzzInput::quietLog();
        AppDelegate::install(&delegate);
        Collation::setLocaleName(QStringLiteral("en"));
        ZVBaseList::setSortExecutor([](std::function<void()> job) { job(); });
    }
    int argc = 1;
    char name[10] = "fuzz_menu";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    ManualClock& clock = Scheduler::useManualClock();
    AppDelegate delegate;
};

Setup& setup()
{
    static Setup s;
    return s;
}

void settle()
{
    setup().clock.runPending();
    QCoreApplication::sendPostedEvents();
    setup().clock.runPending();
}

// What the screen and its cells read of a menu.
uint64_t readAll(const ZVMenu& menu)
{
    uint64_t touched = uint64_t(menu.count()) + uint64_t(menu.numentries()) + uint64_t(menu.title().size());
    touched += uint64_t(menu.baseFields().size() + menu.windowFields().size()) + uint64_t(menu.maxLines());
    touched += uint64_t(menu.hasImages()) + uint64_t(menu.isError()) + uint64_t(menu.isSlider());
    for (int row = 0; row < menu.count(); ++row)
        touched += uint64_t(menu.entryForRow(row).size());
    for (const ZVIndexElement& section : menu.indexes())
        touched += uint64_t(section.first() + section.count() + section.key().size());
    return touched;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    ZVMenu::resetForTests();
    ZorvoMenuItems::initZorvoMenuItems(ZorvoMenuItems::kApplicationItems);
    const Value input = Json::read(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    uint64_t touched = 0;
    const ZVBaseList::Action none;
    if (input.isList()) {
        ZVMenu* master = ZVMenu::menusMaster();
        for (const Value& message : input.toList())
            master->popMainList(message.toDict());
        settle();
        touched += readAll(*master);
    } else if (input.isDict()) {
        const Dict page = input.toDict();
        for (const int32_t sort : {SortFlag::Text, SortFlag::TextKey, SortFlag::Unsorted}) {
            if (auto menu = ZVMenu::withData(page, sort, none, 100)) {
                settle();
                touched += readAll(*menu);
            }
        }
        auto command = ZVMenu::withCommand(Dict{{"cmd", List{"x", "items"}}}, SortFlag::Text, none, 100);
        if (command) {
            command->popCometdList(Dict{{"data", page}});
            settle();
            touched += readAll(*command);
        }
    }
    auto nodes = ZVMenu::withNodes(List{"home", "myMusic"}, none);
    if (nodes) {
        settle();
        touched += readAll(*nodes);
    }
    nodes.reset();
    ZVMenu::resetForTests();
    settle();
    return touched == UINT64_MAX ? 1 : 0;
}
