// The main-menu subscription against the double: subscribing once the
// current server's stream is connected, the captured server's menu arriving
// on the menustatus channel after the query, pushed additions and removals,
// wrongly shaped pushes, and the changes of current player and server.
#include "../browse/ListTestSupport.h"

#include "DictionaryZorvo.h"
#include "MenuDouble.h"
#include "ZVMenu.h"
#include "ZVMenuRegistry.h"
#include "ZorvoMenuItems.h"

namespace {
// Wraps literals at run time, for ids passed as const char* as well, where QStringLiteral would
// not do.
QString S(const char* s) { return QString::fromUtf8(s); }
const QString kPlayer = QStringLiteral("02:00:00:00:00:01");
const QString kOtherPlayer = QStringLiteral("02:00:00:00:00:02");

// A target of menu events: every announcement heard, null for a complete change.
class MenuListener : public QObject, public MenuAnnounce {
public:
    // A null list stands for a complete change; otherwise an entry holds the ids of the nodes
    // whose children changed. Tests clear it once the first menu is in, so their counts cover only
    // what they cause.
    QList<List> heard;
    void announceMenuChanged(const List& nodes) override { heard.append(nodes); }
    // Returns an empty list both when nothing was heard and when the last announcement was null. A
    // test that must tell these apart looks at heard itself.
    QStringList lastNodes() const
    {
        QStringList out;
        if (!heard.isEmpty() && !heard.last().isNull())
            for (const Value& v : heard.last())
                out.append(v.toString());
        return out;
    }
};

// Fixture for a followed main menu. A test normally calls follow(), waits for menuArrived() and
// clears the listener before it pushes anything, so that the announcements of the captured menu do
// not mix with its own.
class MenuSubscriptionTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        // The menu registry is static and outlives a single test, so it is emptied before each one
        // as well as after it.
        ZVMenu::resetForTests();
        double_.players().addPlayer(kPlayer, S("ProbePlayer"), S("squeezeplay"));
    }
    void TearDown() override
    {
        ZVMenu::resetForTests();
        ListTest::TearDown();
    }
    // The current server with its current player, and the main menu followed.
    void follow()
    {
        current();
        // Players arrive asynchronously. A failed ASSERT here leaves only follow(), not the
        // calling test, which is one reason the tests assert menuArrived() next.
        ASSERT_TRUE(waitFor([] { return ZVPlayer::findPlayer(kPlayer) != nullptr; }));
        // A current player that is already chosen is kept; setting another one would drop the
        // server's items and subscribe again.
        if (!ZVPlayer::currentPlayer())
            ZVPlayer::setCurrentPlayer(ZVPlayer::findPlayer(kPlayer));
        // Registered before the clock moves, so that the announcements of the first menu are heard
        // too.
        ZVMenu::registerMenuNotifier(&listener_, ListEvent::MenuChanged);
        ZVMenu::menusMaster();
        // The delay runs on the test clock and is stepped over here instead of being slept
        // through.
        clock_->advance(ZVMenu::kSubscribeAfterConnect);
    }
    bool registered(const char* id) const { return ZVMenu::allMenus().contains(S(id)); }
    // The id "favorites" comes only with the server's menu, so its presence in the registry shows
    // that the answer to the query has been stored.
    bool menuArrived() { return waitFor([] { return ZVMenu::allMenus().contains(S("favorites")); }); }
    // A running total of subscribe messages received by the double. Compare it with an earlier
    // reading rather than with a fixed number.
    int subscriptions() const { return int(double_.cometd().messages(S("/slim/subscribe")).size()); }

    // Registered by address, so it has to outlive the registration: TearDown() resets the menus
    // before the fixture's members are destroyed.
    MenuListener listener_;
};
}

TEST_F(MenuSubscriptionTest, TheCapturedMenuArrivesAfterTheQuery)
{
    follow();
    ASSERT_TRUE(menuArrived());
    EXPECT_EQ(double_.menus().menuQueries(), 1);
    // The server's ignore list keeps its own "myMusic" and the player items out; re-parented ids move.
    EXPECT_FALSE(registered("myMusic"));
    EXPECT_FALSE(registered("playerpower"));
    EXPECT_FALSE(registered("settingsRepeat"));
    EXPECT_TRUE(registered("opmlselectVirtualLibrary"));
    EXPECT_EQ(stringForKey(ZVMenu::allMenus().value(S("settingsAlarm")).toDict(), S("node")), S("settingsPlayer"));
    EXPECT_EQ(stringForKey(ZVMenu::allMenus().value(S("globalSearch")).toDict(), S("node")), S("extras"));
    EXPECT_EQ(intForKey(ZVMenu::allMenus().value(S("randomplay")).toDict(), S("ZorvoItemType")), 2);
    EXPECT_EQ(intForKey(ZVMenu::allMenus().value(S("favorites")).toDict(), S("ZorvoItemType")), 8);
    ASSERT_FALSE(listener_.heard.isEmpty());
    EXPECT_TRUE(listener_.lastNodes().contains(S("home")));
    // Announcements name parent nodes, not stored items. That is why "myMusic" is heard here
    // although it is not registered.
    EXPECT_TRUE(listener_.lastNodes().contains(S("myMusic")));
    EXPECT_EQ(ZVMenu::menusMaster()->currentMenuPlayer(), ZVPlayer::currentPlayer());
}

TEST_F(MenuSubscriptionTest, PushedAdditionsAnnounceTheirNodesOnce)
{
    follow();
    ASSERT_TRUE(menuArrived());
    listener_.heard.clear();
    const List items{Dict{{"id", "radioA"}, {"node", "home"}, {"text", "A"}},
                     Dict{{"id", "playerpower"}, {"node", "home"}, {"text", "Off"}},  // ignored by the server's table
                     Dict{{"id", "radioB"}, {"node", "home"}, {"text", "B"}}};
    ASSERT_TRUE(double_.menus().pushAdd(items, kPlayer));
    ASSERT_TRUE(waitFor([&] { return !listener_.heard.isEmpty(); }));
    // Two of the three items are stored, both under "home", yet one list with a single "home" is
    // heard: nodes are gathered per push and without duplicates.
    EXPECT_EQ(listener_.heard.size(), 1);
    EXPECT_EQ(listener_.lastNodes(), QStringList{S("home")});
    EXPECT_TRUE(registered("radioA"));
    EXPECT_FALSE(registered("playerpower"));
}

TEST_F(MenuSubscriptionTest, RemovingAnApplicationItemRemovesNothing)
{
    follow();
    ASSERT_TRUE(menuArrived());
    // Done before the list is cleared, so that nothing this call may announce is counted below.
    ZorvoMenuItems::initZorvoMenuItems(ZorvoMenuItems::ZorvoHelp);
    listener_.heard.clear();
    ASSERT_TRUE(double_.menus().pushRemove(List{Dict{{"id", "ZorvoHelp"}}}, kPlayer));
    // This second, permitted removal is the marker: the refused one before it leaves no trace to
    // wait for, and once "favorites" is gone the earlier push has had its turn.
    ASSERT_TRUE(double_.menus().pushRemove(List{Dict{{"id", "favorites"}}}, kPlayer));
    ASSERT_TRUE(waitFor([&] { return !registered("favorites"); }));
    EXPECT_TRUE(registered("ZorvoHelp"));
    // Two pushes but one announcement, for the parent of "favorites"; the refused removal stays
    // silent.
    EXPECT_EQ(listener_.heard.size(), 1);
    EXPECT_EQ(listener_.lastNodes(), QStringList{S("home")});
}

TEST_F(MenuSubscriptionTest, AnUnknownChangeIsAnErrorAndChangesNothing)
{
    follow();
    ASSERT_TRUE(menuArrived());
    const int items = ZVMenu::allMenus().size();
    listener_.heard.clear();
    ASSERT_TRUE(double_.menus().pushChange(S("replace"), List{Dict{{"id", "x"}, {"node", "home"}}}, kPlayer));
    // An unknown change shows only in the state of the main menu, so that is what the test waits
    // for before comparing the registry.
    ASSERT_TRUE(waitFor([] { return ZVMenu::menusMaster()->state() == ZVBaseList::Failed; }));
    EXPECT_EQ(ZVMenu::allMenus().size(), items);
    EXPECT_TRUE(listener_.heard.isEmpty());
    // A push that is no menu status at all.
    ASSERT_TRUE(double_.cometd().push("/" + double_.cometd().clientId() + "/slim/menustatus/" + kPlayer, Dict{{"oops", 1}}));
    // The state is already Failed from the push before, so it cannot mark this one as handled.
    quietly();
    EXPECT_EQ(ZVMenu::allMenus().size(), items);
}

TEST_F(MenuSubscriptionTest, ANewCurrentPlayerDropsTheServersItemsAndSubscribesAgain)
{
    // Added before the server is followed, so that findPlayer() can return it below.
    double_.players().addPlayer(kOtherPlayer, S("Kitchen"));
    follow();
    ASSERT_TRUE(menuArrived());
    // Gives the registry items that are not the server's, to show that a change of player leaves
    // those in place.
    ZorvoMenuItems::initZorvoMenuItems(ZorvoMenuItems::kApplicationItems);
    listener_.heard.clear();
    ZVPlayer* other = ZVPlayer::findPlayer(kOtherPlayer);
    ASSERT_NE(other, nullptr);
    const int before = subscriptions();
    ZVPlayer::setCurrentPlayer(other);
    // Checked without waiting: the server's items are dropped inside setCurrentPlayer(), before
    // the new subscription brings them back.
    EXPECT_FALSE(registered("favorites"));
    EXPECT_TRUE(registered("ZorvoHelp"));
    ASSERT_FALSE(listener_.heard.isEmpty());
    EXPECT_TRUE(listener_.heard.first().size() > 1);  // the parents of what went
    ASSERT_TRUE(waitFor([&] { return subscriptions() > before; }));
    EXPECT_EQ(ZVMenu::menusMaster()->currentMenuPlayer(), other);
    ASSERT_TRUE(waitFor([] { return ZVMenu::allMenus().contains(S("favorites")); }));
}

TEST_F(MenuSubscriptionTest, ANewCurrentServerEmptiesTheRegistryOnce)
{
    follow();
    ASSERT_TRUE(menuArrived());
    ZVMenu* first = ZVMenu::menusMaster();
    // QPointer turns null when its object is deleted, which proves that the old main menu is
    // destroyed within setCurrentServer(). The raw pointer must not be used after that.
    QPointer<ZVMenu> guard(first);
    listener_.heard.clear();
    ServerDouble other;
    ASSERT_TRUE(other.start());
    other.players().addPlayer(kOtherPlayer, S("Kitchen"));
    ZVServer* next = ZVServer::initWithURLString(other.address());
    ZVServer::setCurrentServer(next);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(ZVMenu::allMenus().isEmpty());
    // One null list for the whole registry, where a change of player announces the parent nodes of
    // the removed items.
    ASSERT_EQ(listener_.heard.size(), 1);
    EXPECT_TRUE(listener_.heard.first().isNull());
    // Subscribed again once the new server's stream is connected.
    ASSERT_TRUE(waitFor([&] { return next->hasSubscription(); }));
    clock_->advance(ZVMenu::kSubscribeAfterConnect);
    ASSERT_TRUE(waitFor([] { return ZVMenu::allMenus().contains(S("favorites")); }));
    // The second double counts from zero, so this is the new server's query alone.
    EXPECT_EQ(other.menus().menuQueries(), 1);
}

TEST_F(MenuSubscriptionTest, NoServerMeansRetriesEverySecond)
{
    // Without follow() there is no current server, and the main menu exists with no player.
    ZVMenu* master = ZVMenu::menusMaster();
    EXPECT_EQ(master->currentMenuPlayer(), nullptr);
    master->subscribeMainMenu();
    EXPECT_TRUE(Scheduler::instance().isPending(master, S("subscribeMainMenu")));
    clock_->advance(ZVMenu::kSubscribeRetry);
    // Still pending after the first retry has fired, so each failed attempt schedules the next
    // one.
    EXPECT_TRUE(Scheduler::instance().isPending(master, S("subscribeMainMenu")));
}
