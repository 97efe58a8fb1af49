// Shared set-up of the browse screen tests: a phone window on the manual
// clock, the double with a generated library as the current server (stream
// subscribed, the real request road), one player made current, stand-ins
// for the Now Playing screen and the loading overlay, and a test screen on
// the browse screen base inside a navigation stack.
#pragma once

#include "PlayerManagementPage.h"
#include "UiTestSupport.h"

#include <string>

#include "AppDelegate.h"
#include "AppScreenDelegate.h"
#include "BVBase.h"
#include "BVTableView.h"
#include "Label.h"
#include "LibraryDouble.h"
#include "Log.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NowPlayingAccess.h"
#include "Paths.h"
#include "ScreenClasses.h"
#include "ServerDouble.h"
#include "ZVAlbums.h"
#include "ZVCoverService.h"
#include "ZVJSONRPCRequest.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

inline const QString kPlayerID = QStringLiteral("00:04:20:00:00:07");

// Stands in for the one Now Playing screen: it hears which page it is turned to.
class NowPlayingStandIn : public ViewController, public NowPlayingScreenAccess {
public:
    using ViewController::ViewController;
    void goToPage(const QString& pageName) override { pages.append(pageName); }
    bool isVisible4NavigationController(const NavigationController* navigation) const override
    {
        return navigation && navigation->topViewController() == this;
    }
    QStringList pages;
};

class ScreensStandIn : public AppScreenDelegate {
public:
    ViewController* getNowPlaying() override
    {
        if (!nowPlaying) {
            nowPlaying = new NowPlayingStandIn(&owner);
            nowPlaying->setTitle(QStringLiteral("Now Playing"));
        }
        return nowPlaying;
    }
    ViewController* NPviewController() const override { return nowPlaying.data(); }
    View* spinner() override
    {
        if (!loading) {
            loading = new View(Rect(0, 0, 120, 90));
            loading->setTag(BVTableView::kSpinnerTag);
        }
        return loading;
    }
    QObject owner;
    QPointer<NowPlayingStandIn> nowPlaying;
    QPointer<View> loading;
};

// A browse screen of albums: rows show the album's title, a row's element
// is "album_id:<id>", a single entry pushes a plain screen.
class AlbumsScreen : public BVBase {
public:
    int special = 0;
    int pushouts = 0;
    QList<IndexPath> selected;

    using BVBase::BVBase;
    using BVBase::setIsMaster;
    using BVBase::setOffsetItem;
    using BVBase::setPlayModeButton;

    int numberOfRowsInSpecialSection() override { return special; }
    void configureCell(TableViewCell* cell, const IndexPath& path) override
    {
        BVBase::configureCell(cell, path);
        if (listSection(path.section()) >= 0 && myList())
            cell->textLabel()->setText(myList()->entryForIndexPath(listPath(path), offsetItem()).value("album").toString());
    }
    QString getElementForIndexPath(const IndexPath& path) override
    {
        const Dict album = myList() ? myList()->entryForIndexPath(listPath(path), offsetItem()) : Dict::null();
        return album.isNull() ? QString() : QStringLiteral("album_id:") + album.value("id").toString();
    }
    QString getAlbumElementForIndexPath(const IndexPath& path) override { return getElementForIndexPath(path); }
    QString itemName4IndexPath(const IndexPath& path) override
    {
        return myList() ? myList()->entryForIndexPath(listPath(path), offsetItem()).value("album").toString() : QString();
    }
    bool pushout() override
    {
        ++pushouts;
        auto* single = new ViewController();
        single->setTitle(QStringLiteral("Single"));
        navigationController()->pushViewController(single, false);
        setPopout(true);
        return true;
    }
    void tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& path) override { selected.append(path); }
    // Tells the screen of every new state of its own list.
    ZVBaseList::Action tellMe()
    {
        return ZVBaseList::Action(this, [this](ZVBaseList* list) { announceListNew(list); });
    }
};

class BrowseScreenTest : public ui_test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        AppDelegate::install(&app_);
        AppScreenDelegate::install(&screens_);
        Log::setSink([this](const QString& line) { logs_ << line; });
        Log::forgetOnce();
        ZVServer::setRequests(nullptr);
        for (const char* name : {"ZVCacheAlbums", "ZVCacheArtists"})
            QFile::remove(Paths::documentPath(QString::fromLatin1(name)));
        app_.addAppState(QStringLiteral("1.0"), QStringLiteral("ContextmenuHelp"));  // no tutorial unless a test wants it
        BVBase::resetTutorialForTests();
        ASSERT_TRUE(double_.start());
        double_.players().addPlayer(kPlayerID, QStringLiteral("Kitchen"));
        server_ = ZVServer::initWithURLString(double_.address());
        ZVServer::setCurrentServer(server_);
        ASSERT_TRUE(waitFor([&] { return server_->notificationStream()->sState() == ZVNotificationStream::Subscribed; }));
        ASSERT_TRUE(waitFor([&] { return server_->hasSubscription() && ZVPlayer::findPlayer(kPlayerID); }));
        server_->setCacheInfo(0);  // a first status marks every cache of a new server invalid
        ZVPlayer::setCurrentPlayer(ZVPlayer::findPlayer(kPlayerID));
    }
    void TearDown() override
    {
        nav_.reset();
        delete screen_.data();
        settle();
        ZVAlbums::classSide().resetForTests();
        ZVCoverService::resetForTests();
        ScreenClasses::unregisterScreen(QStringLiteral("BVContextMenu"));
        ScreenClasses::unregisterScreen(QStringLiteral("ZVHContext"));
        ZVJSONRPCRequest::collect_garbage();
        ZVServer::resetForTests();
        ZVPlayer::resetForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (screens_.loading && !screens_.loading->superview())
            delete screens_.loading.data();
        AppScreenDelegate::install(nullptr);
        Log::setSink({});
        AppDelegate::install(nullptr);
        UiTest::TearDown();
    }

    // The current server again, its first status reporting this version.
    void reconnectWithVersion(const QString& version)
    {
        ZVPlayer::resetForTests();
        ZVServer::resetForTests();
        server_ = ZVServer::initWithURLString(double_.address());
        server_->updateServerCometCallback(Dict{{"data", Dict{{"version", version}}}});
        ZVServer::setCurrentServer(server_);
        ASSERT_TRUE(waitFor([&] { return server_->streamIsSubscribed() && ZVPlayer::findPlayer(kPlayerID); }));
        server_->setCacheInfo(0);
        ZVPlayer::setCurrentPlayer(ZVPlayer::findPlayer(kPlayerID));
    }
    bool waitFor(const std::function<bool()>& condition, int ms = 10000)
    {
        return QTest::qWaitFor([&] {
            settle();
            return condition();
        }, ms);
    }
    LibraryDouble& library() { return double_.library(); }
    // With the stream's results held: lets them go until the condition holds.
    bool releaseUntil(const std::function<bool()>& condition)
    {
        return waitFor([&] {
            double_.cometd().releaseHeldResults();
            settle();
            return condition();
        });
    }
    // The passes a return to Now Playing takes, and its animation.
    void letStackSettle()
    {
        for (int pass = 0; pass < 3; ++pass) {
            advance(0);
            settle();
        }
        advance(NavigationController::kPushDuration);
        settle();
    }

    // The screen, made and shown as the root of a navigation stack.
    AlbumsScreen* showScreen(const QString& title = QStringLiteral("Albums"))
    {
        screen_ = new AlbumsScreen();
        screen_->setTitle(title);
        nav_ = std::make_unique<NavigationController>(screen_.data());
        window_->setRootViewController(nav_.get());
        settle();
        return screen_;
    }
    // A list of the screen's own: every album of the library in that order.
    void giveOwnList(int32_t sort = SortFlag::Album)
    {
        screen_->setSortOrder(sort);
        screen_->setList(ZVBaseList::withCriterion<ZVAlbums>(Dict::null(), sort, screen_->tellMe(), 100));
    }
    // The albums master, as a root screen shows it.
    ZVAlbums* giveMaster()
    {
        ZVAlbums* master = ZVAlbums::albumsMaster();
        ZVAlbums::classSide().registerMasterNotifier(screen_.data(), ListEvent::ListNew | ListEvent::ListComplete);
        screen_->setIsMaster(true);
        screen_->setSharedList(master);
        return master;
    }
    // A library of that many albums on a shown screen, its list in that state.
    bool showLoaded(int albums, quint32 seed, int32_t state = ZVBaseList::Complete)
    {
        library().generate(albums, seed);
        showScreen();
        giveOwnList();
        return listReaches(state);
    }
    TableViewCell* firstVisibleCell()
    {
        const QList<TableViewCell*> cells = table()->visibleCells();
        return cells.isEmpty() ? nullptr : cells.first();
    }
    // A library of that many albums on a shown screen with one special row, loaded.
    bool showWithSpecialRow(int albums, int32_t sort = SortFlag::Album)
    {
        library().generate(albums, 3);
        showScreen();
        screen_->special = 1;
        screen_->setOffsetItem(true);
        giveOwnList(sort);
        return listReaches(ZVBaseList::Complete);
    }
    bool listReaches(int32_t state)
    {
        return waitFor([&] { return screen_->myList() && screen_->myList()->state() == state && !screen_->myList()->isSorting(); });
    }
    TableView* table() { return screen_->tableView(); }
    QString header(int section) { return screen_->tableViewTitleForHeaderInSection(table(), section); }
    QList<QList<List>> posts() { return double_.players().posts(kPlayerID); }
    // Posts as one line of text, for failure messages.
    static std::string postsText(const QList<QList<List>>& posts)
    {
        List all;
        for (const QList<List>& post : posts) {
            List one;
            for (const List& command : post)
                one.append(command);
            all.append(one);
        }
        return Value(all).debugText().toStdString();
    }

    AppDelegate app_;
    ScreensStandIn screens_;
    ServerDouble double_;
    ZVServer* server_ = nullptr;
    QPointer<AlbumsScreen> screen_;
    std::unique_ptr<NavigationController> nav_;
    QStringList logs_;
};
