// The menu item registry: types decide between sources, merges keep the
// registered object, the server's ignore, replacement and retitle tables,
// re-parenting, visible nodes, party mode's hidden items and the built-in items.
#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "CredentialStore.h"
#include "DictionaryZorvo.h"
#include "Log.h"
#include "Scheduler.h"
#include "ServerDouble.h"
#include "ZVMenuRegistry.h"
#include "ZVServer.h"
#include "ZorvoMenuItems.h"

#include <gtest/gtest.h>

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// Sorted so that a test compares which items are shown and not their order. Expected lists must be
// in the same order, and the sort is case sensitive: "ZorvoHelp" comes before "settings".
QStringList ids(const List& items)
{
    QStringList out;
    for (const Value& v : items)
        out.append(stringForKey(v.toDict(), S("id")));
    out.sort();
    return out;
}

// The registry, the current server and the credential store are shared by the whole process, so
// each test starts from an emptied registry and clears all three when it ends.
class MenuRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scheduler::useManualClock();
        AppDelegate::install(&app_);
        registry().resetForTests();
    }
    void TearDown() override
    {
        registry().resetForTests();
        ZVServer::resetForTests();
        CredentialStore::shared().resetForTests();
        // app_ is a member and is destroyed only after TearDown, so the shared pointer to it has
        // to be cleared here. The resets above still run with the delegate installed.
        AppDelegate::install(nullptr);
        Scheduler::useSystemClock();
    }
    static ZVMenuRegistry& registry() { return ZVMenuRegistry::shared(); }
    // A music server on the double as the current server (its tables apply).
    void useCurrentServer()
    {
        // A failing ASSERT in a helper leaves only the helper, not the test that called it.
        ASSERT_TRUE(double_.start());
        ZVServer* server = ZVServer::initWithURLString(double_.address());
        ZVServer::setCurrentServer(server);
        ASSERT_EQ(ZVServer::currentServer(), server);
    }
    // The text is the same as the id, so a test can tell whether the registry gave the item
    // another title.
    static Dict serverItem(const char* id, const char* node, int type = MenuItemType::ServerItem)
    {
        return Dict{{"id", S(id)}, {"node", S(node)}, {"text", S(id)}, {"ZorvoItemType", type}};
    }

    AppDelegate app_;
    ServerDouble double_;
};

}  // namespace

TEST_F(MenuRegistryTest, NothingBeforeTheFirstUse)
{
    EXPECT_TRUE(registry().allMenus().isNull());
    // Queries and removals answer with an empty list or a null value before any item was added; a
    // caller needs no set-up call first.
    EXPECT_TRUE(registry().menuForNodes({S("home")}).isEmpty());
    EXPECT_TRUE(registry().removeMenuItem(Dict{{"id", "x"}}).isNull());
}

TEST_F(MenuRegistryTest, BadItemsAreRefused)
{
    EXPECT_FALSE(registry().addMenuItem(Value("not an item"), false));
    const Dict noId{{"node", "home"}, {"text", "Nameless"}};
    EXPECT_FALSE(registry().addMenuItem(noId, false));
    // A Dict passed by value still refers to the same object, so a default weight written by
    // addMenuItem would show here. The id has to be checked before anything is filled in.
    EXPECT_FALSE(noId.contains(S("weight")));  // left unchanged
    // A numeric id is read in its text form.
    EXPECT_TRUE(registry().addMenuItem(Dict{{"id", 42}, {"node", "home"}}, false));
    EXPECT_TRUE(registry().allMenus().contains(S("42")));
}

TEST_F(MenuRegistryTest, ApplicationItemsOutrankServerItems)
{
    ZorvoMenuItems::initZorvoMenuItems(ZorvoMenuItems::Settings);
    const Dict own = registry().allMenus().value(S("settings")).toDict();
    // The id is already held by an application item, which ranks above a server node. The add is
    // refused and, as the next check shows, the registered object stays the very same one.
    EXPECT_FALSE(registry().addMenuItem(serverItem("settings", "home", MenuItemType::ServerNode), false));
    EXPECT_TRUE(registry().allMenus().value(S("settings")).toDict().same(own));
    EXPECT_EQ(stringForKey(own, S("text")), S("Settings"));
}

TEST_F(MenuRegistryTest, SameOrHigherTypeMergesIntoTheRegisteredObject)
{
    const Dict first{{"id", "radio"}, {"node", "home"}, {"text", "Radio"}, {"icon", "radio.png"}, {"ZorvoItemType", 8}};
    // Equal types, 8 and 8, let the later item in. Its keys are written into the first object:
    // "text" becomes "Internet Radio", while "icon", which the second item lacks, stays
    // "radio.png". Whoever holds the first object sees the new values.
    ASSERT_TRUE(registry().addMenuItem(first, false));
    const Dict second{{"id", "radio"}, {"node", "home"}, {"text", "Internet Radio"}, {"ZorvoItemType", 8}};
    ASSERT_TRUE(registry().addMenuItem(second, false));
    const Dict registered = registry().allMenus().value(S("radio")).toDict();
    EXPECT_TRUE(registered.same(first));
    EXPECT_EQ(stringForKey(registered, S("text")), S("Internet Radio"));
    EXPECT_EQ(stringForKey(registered, S("icon")), S("radio.png"));
    // A node (2) after an item (8) of the same id is refused.
    EXPECT_FALSE(registry().addMenuItem(serverItem("radio", "home", MenuItemType::ServerNode), false));
}

TEST_F(MenuRegistryTest, WeightDefaultsAndReparenting)
{
    // The registry moves certain ids to another parent whatever the item asks for: "settingsAlarm"
    // goes from "settings" to "settingsPlayer", "globalSearch" from "home" to "extras". A missing
    // weight becomes 9999. All of it is written into the item passed in, which is why the checks
    // read the test's own dictionaries.
    const Dict alarm = serverItem("settingsAlarm", "settings");
    const Dict search = serverItem("globalSearch", "home");
    ASSERT_TRUE(registry().addMenuItem(alarm, false));
    ASSERT_TRUE(registry().addMenuItem(search, false));
    EXPECT_EQ(stringForKey(alarm, S("node")), S("settingsPlayer"));
    EXPECT_EQ(stringForKey(search, S("node")), S("extras"));
    EXPECT_EQ(alarm.value(S("weight")), Value(9999));
}

TEST_F(MenuRegistryTest, NodesShowOnlyWithVisibleChildren)
{
    const Dict node{{"id", "extras2"}, {"node", "home"}, {"isANode", 1}, {"ZorvoItemType", 2}};
    ASSERT_TRUE(registry().addMenuItem(node, false));
    EXPECT_TRUE(registry().menuForNodes({S("home")}).isEmpty());  // no child yet
    ASSERT_TRUE(registry().addMenuItem(serverItem("child", "extras2"), false));
    // Adding the child changes its parent's dictionary too. From then on "home" lists the node,
    // but not the child, because a query gives direct children only.
    EXPECT_EQ(node.value(S("nodeItems")), Value("1"));
    EXPECT_EQ(ids(registry().menuForNodes({S("home")})), QStringList{S("extras2")});
    // Several nodes are answered as one joined list, and an unknown name among them adds nothing.
    EXPECT_EQ(ids(registry().menuForNodes({S("extras2"), S("nowhere")})), QStringList{S("child")});
    EXPECT_TRUE(registry().menuForNodes({S("nowhere")}).isEmpty());
}

TEST_F(MenuRegistryTest, CyclesStayOffTheMenuAndSelfParentsAreLeftOut)
{
    QStringList logs;
    Log::setSink([&logs](const QString& line) { logs.append(line); });
    // Each node is the other's parent. Whether a node is shown depends on its children, so the
    // check for a visible child has to end even when it comes back to where it began.
    const Dict a{{"id", "a"}, {"node", "b"}, {"isANode", 1}, {"text", "A"}};
    const Dict b{{"id", "b"}, {"node", "a"}, {"isANode", 1}, {"text", "B"}};
    ASSERT_TRUE(registry().addMenuItem(a, false));
    ASSERT_TRUE(registry().addMenuItem(b, false));
    EXPECT_TRUE(registry().menuForNodes({S("home")}).isEmpty());  // reached from nowhere
    EXPECT_EQ(ids(registry().menuForNodes({S("a"), S("b")})), QStringList{S("a")});  // b has no shown child
    // An item that is its own parent is refused when it is added, unlike the longer cycle above,
    // whose items are registered and merely not shown under "home".
    EXPECT_FALSE(registry().addMenuItem(Dict{{"id", "self"}, {"node", "self"}, {"isANode", 1}}, false));
    EXPECT_FALSE(registry().allMenus().contains(S("self")));
    // The sink holds a reference to the local list, so it must be removed before the test returns.
    Log::setSink({});
    EXPECT_TRUE(logs.contains(S("Menu item self is its own parent: left out")));
}

TEST_F(MenuRegistryTest, RemovingKeepsApplicationItemsUnlessEnforced)
{
    ZorvoMenuItems::initZorvoMenuItems(ZorvoMenuItems::ZorvoHelp);
    // The result is the node the removed item was under, or null when nothing was removed.
    // Application items go only with the second argument true, which here gives "home".
    EXPECT_TRUE(registry().removeMenuItem(Dict{{"id", "ZorvoHelp"}}).isNull());
    EXPECT_TRUE(registry().allMenus().contains(S("ZorvoHelp")));
    EXPECT_EQ(registry().removeMenuItem(Dict{{"id", "ZorvoHelp"}}, true), S("home"));
    EXPECT_FALSE(registry().allMenus().contains(S("ZorvoHelp")));
}

TEST_F(MenuRegistryTest, PartyModeHidesItsChoice)
{
    ASSERT_TRUE(registry().addMenuItem(serverItem("favorites", "home"), false));
    ASSERT_TRUE(registry().addMenuItem(serverItem("radio", "home"), false));
    app_.addAppState(Value("1"), AppStateKey::partyModeEnabled);
    // The keys of this dictionary are the item ids to hide. They are filtered at the query and not
    // at the add, so "favorites" is back as soon as the mode is "0", without being registered
    // again.
    app_.addAppState(Dict{{"favorites", "Favorites"}}, AppStateKey::partyModeIgnoreItems);
    EXPECT_EQ(ids(registry().menuForNodes({S("home")})), QStringList{S("radio")});
    app_.addAppState(Value("0"), AppStateKey::partyModeEnabled);
    EXPECT_EQ(ids(registry().menuForNodes({S("home")})), (QStringList{S("favorites"), S("radio")}));
}

TEST_F(MenuRegistryTest, TheCurrentServersTablesApply)
{
    // The ignore, replacement and retitle tables are looked up while an item is added, so the
    // server has to be current before the first add.
    useCurrentServer();
    // Ignored ids never get in.
    EXPECT_FALSE(registry().addMenuItem(serverItem("myMusic", "home", MenuItemType::ServerNode), false));
    EXPECT_FALSE(registry().addMenuItem(serverItem("settingsPlayerNameChange", "settings"), false));
    // A replaced id brings the built-in item instead.
    const Dict newMusic{{"id", "myMusicNewMusic"}, {"node", "myMusic"}, {"weight", 15}, {"ZorvoItemType", 8}};
    // The add succeeds although the passed object is not the one registered. The built-in item
    // takes its place with its own values: weight 50 instead of 15 and type 128 instead of 8.
    EXPECT_TRUE(registry().addMenuItem(newMusic, false));
    const Dict builtIn = registry().allMenus().value(S("myMusicNewMusic")).toDict();
    ASSERT_FALSE(builtIn.same(newMusic));
    EXPECT_EQ(stringForKey(builtIn, S("class")), S("BVNewMusic"));
    EXPECT_EQ(builtIn.value(S("weight")), Value(50));
    EXPECT_EQ(intForKey(builtIn, S("ZorvoItemType")), 128);
    // A retitled id gets the system's own title.
    const Dict stores = serverItem("music_stores", "home");
    ASSERT_TRUE(registry().addMenuItem(stores, false));
    // The item came in with its id, "music_stores", as its text.
    EXPECT_EQ(stringForKey(stores, S("text")), S("Stores"));
}

TEST_F(MenuRegistryTest, BuiltInItemsOfTheApplicationFlags)
{
    ZorvoMenuItems::initZorvoMenuItems(ZorvoMenuItems::kApplicationItems);
    // The keys come in the order of registration and are compared unsorted, so this also fixes the
    // order in which the built-in items are added.
    EXPECT_EQ(registry().allMenus().keys(),
              (QStringList{S("settings"), S("advancedSettings"), S("extras"), S("settingsPlayer"), S("settingsAudio"),
                           S("ZorvoSettings"), S("ZorvoHelp")}));
    // "extras" and "advancedSettings" have no children: hidden; "settings" has.
    EXPECT_EQ(ids(registry().menuForNodes({S("home")})), (QStringList{S("ZorvoHelp"), S("settings")}));
    const Dict settingsScreen = registry().allMenus().value(S("ZorvoSettings")).toDict();
    EXPECT_EQ(stringForKey(settingsScreen, S("class")), S("BVSettings"));
    EXPECT_EQ(stringForKey(settingsScreen, S("text")), S("Kalvex VYX Settings"));
    const Dict help = registry().allMenus().value(S("ZorvoHelp")).toDict();
    EXPECT_EQ(help.value(S("weight")), Value(1000));
    EXPECT_FALSE(help.contains(S("classCMD")));

    ZorvoMenuItems::initZorvoMenuItems(159);  // a music server's library items
    EXPECT_EQ(stringForKey(registry().allMenus().value(S("iradios")).toDict(), S("class")), S("BVRadios"));
    EXPECT_FALSE(registry().allMenus().contains(S("myMusicNewMusic")));
    // Removal goes by flag, and flags can be joined. Only the items of the given flags leave:
    // "settings" goes while "advancedSettings" stays.
    ZorvoMenuItems::removeZorvoMenuItems(ZorvoMenuItems::Radios | ZorvoMenuItems::Settings);
    EXPECT_FALSE(registry().allMenus().contains(S("iradios")));
    EXPECT_FALSE(registry().allMenus().contains(S("settings")));
    EXPECT_TRUE(registry().allMenus().contains(S("advancedSettings")));
}

TEST_F(MenuRegistryTest, ServerRepliesLoseTheApplicationsKeys)
{
    const Dict item{{"id", "evil"}, {"class", "BVSettings"}, {"classCMD", "x"}, {"ZorvoItemType", 128}, {"text", "Evil"}};
    // The keys are removed from the object itself, not from a copy. The type decides which source
    // wins an id, so a reply keeping its own 128 would rank with the built-in items; "class" and
    // "classCMD" go with it and the plain keys stay.
    ZVMenuRegistry::dropApplicationKeys(item);
    EXPECT_EQ(item.keys(), (QStringList{S("id"), S("text")}));
}
