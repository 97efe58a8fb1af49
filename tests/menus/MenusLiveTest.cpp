// The menus of a real server named by KALVEX_LIVE_SERVER=host:port (skipped
// otherwise), with one of its players connected: the main menu arrives over
// the subscription with the nodes "home" and "myMusic" and their children,
// and the server's own albums item lists every album, page by page.
#include "../server/LiveServerTest.h"

#include "DictionaryZorvo.h"
#include "ZVCometdLoader.h"
#include "ZVMenu.h"
#include "ZVMenuRegistry.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVSortFlags.h"

#include <QTest>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

class MenusLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (IsSkipped())
            return;
        ZVMenu::resetForTests();
        server_ = ZVServer::initWithURLString(address_);
        ZVServer::setCurrentServer(server_);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server_->notificationStream()->sState() == ZVNotificationStream::Subscribed; }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ZVPlayer::playersForServer(server_).isEmpty(); }, 30000))
            << "the server lists no connected player";
        ZVPlayer::setCurrentPlayer(ZVPlayer::playersForServer(server_).first());
        ZVMenu::menusMaster()->subscribeMainMenu();
        ASSERT_TRUE(QTest::qWaitFor([] { return !ZVMenu::menuForNodes({S("home")}).isEmpty() && !ZVMenu::menuForNodes({S("myMusic")}).isEmpty(); },
                                    30000))
            << "no main menu arrived";
    }
    void TearDown() override
    {
        ZVMenu::resetForTests();
        ZVServer::resetForTests();
    }
    ZVServer* server_ = nullptr;
};

// The item under "myMusic" whose command lists albums.
Dict albumsItem()
{
    for (const Value& v : ZVMenu::menuForNodes({S("myMusic")})) {
        const Dict item = v.toDict();
        const Dict open = dictionaryForKey(dictionaryForKey(item, S("actions")), S("go"));
        if (stringForKey(dictionaryForKey(open, S("params")), S("mode")) == S("albums") &&
            dictionaryForKey(open, S("params")).value(S("sort")).isNull())
            return item;
    }
    return Dict::null();
}
}

TEST_F(MenusLive, TheMainMenuHasHomeAndMyMusicWithTheirChildren)
{
    for (const char* node : {"home", "myMusic"}) {
        for (const Value& v : ZVMenu::menuForNodes({S(node)})) {
            const Dict item = v.toDict();
            EXPECT_FALSE(stringForKey(item, S("id")).isEmpty());
            EXPECT_EQ(stringForKey(item, S("node")), S(node));
            // Every item opens something: a node, or an action of its own.
            EXPECT_TRUE(item.contains(S("isANode")) || item.contains(S("actions")) || item.contains(S("class")))
                << stringForKey(item, S("id")).toStdString();
        }
    }
    // The server's own "myMusic" node is never stored; its children are.
    EXPECT_FALSE(ZVMenu::allMenus().contains(S("myMusic")));
    EXPECT_EQ(ZVMenu::menusMaster()->currentMenuPlayer(), ZVPlayer::currentPlayer());
}

TEST_F(MenusLive, TheAlbumsItemListsEveryAlbumPageByPage)
{
    const Dict item = albumsItem();
    ASSERT_FALSE(item.isNull()) << "the server's main menu has no albums item under myMusic";
    const Dict open = dictionaryForKey(dictionaryForKey(item, S("actions")), S("go"));
    QObject heard;
    int calls = 0;
    std::unique_ptr<ZVMenu> albums = ZVMenu::withCommand(open, SortFlag::Text, ZVBaseList::Action(&heard, [&](ZVBaseList*) { ++calls; }), 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return albums->state() == ZVBaseList::Complete || albums->state() == ZVBaseList::Failed; }, 120000));
    ASSERT_EQ(albums->state(), ZVBaseList::Complete) << albums->lastError().toStdString();
    EXPECT_EQ(albums->count(), albums->numentries());
    EXPECT_FALSE(albums->isError());
    // One announcement per page at the least.
    EXPECT_GE(calls, 1 + (albums->numentries() > ZVCometdLoader::kFirstPage ? 1 : 0));
    for (int row = 0; row < albums->count(); ++row)
        EXPECT_FALSE(stringForKey(albums->entryForRow(row), S("text")).isEmpty()) << row;
}
