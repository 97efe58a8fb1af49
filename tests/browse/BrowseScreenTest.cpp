// The browse screen base with real lists from the double's generated
// library: sections, headers and the index; a single entry opening by
// itself; the play mode, the special row's play and a cover's tap; Now
// Playing and going back; the cache-progress overlay and the error banner;
// a change of server; context menus through the table of screens; the
// loading overlay and the first-use tutorial.
#include "BrowseScreenTestSupport.h"

#include "ZVCacheProgress.h"
#include "ZVCometdLoader.h"
#include "ZVError.h"

using namespace ui_test;

namespace {
QString navigationTitle(ViewController* screen) { return screen->navigationItem()->title(); }

// A load/add play-mode button on the screen, as its view gives it one.
NPUIMultiStateButton* addLoadAddButton(AlbumsScreen& screen)
{
    auto* button = new NPUIMultiStateButton();
    // Insert is left out here, and the actions are empty because the tests choose a mode with
    // setMode() and never tap the button.
    for (const QString& mode : {BVBase::kLoad, BVBase::kAdd})
        button->addStateWithMode(mode, Action(), Image());
    screen.view()->addSubview(button);
    screen.setPlayModeButton(button);
    return button;
}
}

// --- Sections, headers and the index ------------------------------------------------------------

TEST_F(BrowseScreenTest, UpToFiftyRowsTheTitleHeadsTheFirstSectionAfterTheSpecialRow)
{
    ASSERT_TRUE(showWithSpecialRow(50));
    // The special row takes section 0 and the 27 index elements follow it: 1 + 27 = 28.
    EXPECT_EQ(table()->numberOfSections(), 28);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(navigationTitle(screen_), QString());
    EXPECT_EQ(header(0), QString());
    EXPECT_EQ(header(1), "Albums");
    // Up to fifty rows even the sections that hold rows go without a letter; the title over
    // section 1 is the only header.
    for (int s = 2; s < 28; ++s)
        EXPECT_EQ(header(s), QString()) << s;
    savePng(window_.get(), QStringLiteral("browse-fifty-with-special-row"));
}

TEST_F(BrowseScreenTest, FromFiftyOneRowsTheScreenIsTitledAndLettersHeadTheirSections)
{
    // 51 is the first count above the limit. The title moves from the first header to the
    // navigation bar, and the letters take over the headers.
    ASSERT_TRUE(showWithSpecialRow(51));
    EXPECT_EQ(navigationTitle(screen_), "Albums");
    int rows = 0;
    for (int s = 1; s < 28; ++s) {
        // Section s belongs to index element s - 1, because the special row shifts everything by
        // one.
        const QString letter = BVBase::indexElements().at(s - 1);
        const bool filled = table()->numberOfRowsInSection(s) > 0;
        rows += table()->numberOfRowsInSection(s);
        EXPECT_EQ(header(s), filled ? letter : QString()) << letter.toStdString();
        EXPECT_EQ(screen_->tableViewHasSectionForKey(letter), filled);
    }
    // The sections add up to the whole list, so no row is lost or shown under two letters.
    EXPECT_EQ(rows, 51);
    EXPECT_EQ(screen_->sectionIndexTitlesForTableView(table()), screen_->myList()->indexArray());
    // The index begins with # at 0, so A is 1, B is 2 and C is 3. The special row's section in
    // front adds one, which gives section 4.
    EXPECT_EQ(screen_->tableViewSectionForSectionIndexTitle(table(), QStringLiteral("C"), 3), 4);
    // A letter outside the index has no section of its own and is answered with false rather than
    // matched to A.
    EXPECT_FALSE(screen_->tableViewHasSectionForKey(QStringLiteral("Ä")));
    savePng(window_.get(), QStringLiteral("browse-letters"));
}

TEST_F(BrowseScreenTest, TitlesThatAllBeginWithDigitsOrSymbolsFillOnlyTheHashSection)
{
    // Starts from an empty library so that every title comes from the loop below.
    library().generate(0, 1);
    // Odd numbers give titles such as "1901 Songs", even ones such as "#0 Hits". There are 55 of
    // them, more than fifty, so that section letters are shown instead of the title.
    for (int i = 0; i < 55; ++i)
        library().addAlbum(i % 2 ? QStringLiteral("%1 Songs").arg(1900 + i) : QStringLiteral("#%1 Hits").arg(i), QStringLiteral("Various"));
    showScreen();
    giveOwnList();
    ASSERT_TRUE(listReaches(ZVBaseList::Complete));
    EXPECT_EQ(table()->numberOfSections(), 27);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 55);
    EXPECT_EQ(header(0), "#");
    // The empty letters keep their sections, so index positions still match, but they show no
    // header.
    for (int s = 1; s < 27; ++s) {
        EXPECT_EQ(table()->numberOfRowsInSection(s), 0);
        EXPECT_EQ(header(s), QString());
    }
}

TEST_F(BrowseScreenTest, ANumberedListShowsItsFirstTwentySevenSections)
{
    // Sorted by New, the list makes its own sections, and a thousand rows give more than the 27
    // the table has room for.
    ASSERT_TRUE(showWithSpecialRow(1000, SortFlag::New));
    const QList<ZVIndexElement>& sections = screen_->myList()->indexes();
    ASSERT_GT(sections.size(), 27);
    EXPECT_EQ(table()->numberOfSections(), 28);
    // Table section 27 is the last and shows list section 26, again one lower because of the
    // special row. Later list sections get no table section.
    EXPECT_EQ(table()->numberOfRowsInSection(27), sections.at(26).count());
    EXPECT_EQ(header(27), sections.at(26).key());
    EXPECT_EQ(header(1), sections.at(0).key());
}

// --- A single entry -----------------------------------------------------------------------------------

TEST_F(BrowseScreenTest, ASingleEntryOpensByItselfOnceShownAndTheScreenStepsBackEveryTimeAfter)
{
    library().generate(1, 2);
    QObject keeper;  // the screens come and go on the stack
    auto* below = new ViewController(&keeper);
    below->setTitle(QStringLiteral("Home"));
    nav_ = std::make_unique<NavigationController>(below);
    window_->setRootViewController(nav_.get());
    screen_ = new AlbumsScreen();
    screen_->setParent(&keeper);
    screen_->setTitle(QStringLiteral("Albums"));
    giveOwnList();
    // The list is complete before the screen is on the stack. Opening the entry now would push
    // from a screen nobody sees, so it has to wait for the appearance.
    ASSERT_TRUE(listReaches(ZVBaseList::Complete));
    EXPECT_EQ(screen_->pushouts, 0);  // not shown yet

    nav_->pushViewController(screen_, false);
    settle();
    EXPECT_EQ(screen_->pushouts, 1);
    EXPECT_EQ(nav_->topViewController()->title(), "Single");

    // The screen is returned to in two ways: first by popping the entry it opened, then by pushing
    // the screen again after it has stepped back. Both times it must go back to the screen below.
    for (int time = 0; time < 2; ++time) {
        if (time == 0)
            nav_->popViewControllerAnimated(false);
        else
            nav_->pushViewController(screen_, false);
        settle();
        ASSERT_EQ(nav_->topViewController(), screen_.data());
        // First the pause before the screen steps back, then the time the pop animation takes.
        advance(BVBase::kBackOutDelay);
        advance(NavigationController::kPushDuration);
        settle();
        EXPECT_EQ(nav_->topViewController(), below) << time;
    }
    // Neither return opened the entry again; stepping back replaces it, or the user could never
    // get past this screen.
    EXPECT_EQ(screen_->pushouts, 1);
    // The keeper is local and deletes the screens at the end of the test. The navigation
    // controller is a member and would outlive them, so it goes first.
    nav_.reset();
}

// --- Play ----------------------------------------------------------------------------------------------

TEST(BrowsePlayMode, CyclesThroughTheModesAndSkipsLoadUnderThePlayBlock)
{
    struct Case {
        const char* from;
        bool blocked;
        const char* to;
    };
    // An empty mode starts the cycle at load. Under the block, insert would lead to load, which is
    // skipped, and so leads on to add.
    const Case cases[] = {{"load", false, "add"}, {"add", false, "insert"}, {"insert", false, "load"}, {"", false, "load"},
                          {"load", true, "add"},  {"add", true, "insert"},  {"insert", true, "add"}};
    for (const Case& c : cases)
        EXPECT_EQ(BVBase::nextPlayMode(QString::fromLatin1(c.from), c.blocked), QString::fromLatin1(c.to)) << c.from << c.blocked;
}

TEST_F(BrowseScreenTest, ThePlayModeIsStoredForEveryScreen)
{
    showScreen();
    auto* button = new NPUIMultiStateButton(Rect(0, 0, 40, 30));
    for (const QString& mode : {BVBase::kLoad, BVBase::kAdd, BVBase::kInsert})
        button->addStateWithMode(mode, Action(screen_.data(), &BVBase::togglePlayMode), Image());
    button->setMode(BVBase::kLoad);
    screen_->view()->addSubview(button);
    screen_->setPlayModeButton(button);
    // Called directly, as the button's action would do. The step from load to add must reach both
    // the button's mode and the stored state.
    screen_->togglePlayMode();
    EXPECT_EQ(screen_->playMode(), "add");
    EXPECT_EQ(app_.getAppStateForKey("playmode").toString(), "add");

    // The stored mode changes without the button being touched, as if another screen had done it.
    // Appearing again is what makes this screen take it over.
    app_.addAppState(QStringLiteral("insert"), QStringLiteral("playmode"));
    screen_->viewWillAppear(false);
    EXPECT_EQ(screen_->playMode(), "insert");
}

TEST_F(BrowseScreenTest, NowPlayingFollowsAPlayWhenTheSettingSaysSo)
{
    struct Case {
        const char* mode;
        bool playing;
        const char* autoNowPlaying;
        bool shows;
    };
    // With the setting at 1, Now Playing shows if something is playing or the mode is load; add
    // with nothing playing stays put. With the setting at 0 it does not show even for load while
    // playing.
    const Case cases[] = {{"add", false, "1", false}, {"add", true, "1", true}, {"load", false, "1", true}, {"load", true, "0", false}};
    showScreen();
    NPUIMultiStateButton* button = addLoadAddButton(*screen_);
    for (const Case& c : cases) {
        // Each case starts with the browse screen alone on the stack, or Now Playing from an
        // earlier case would count as shown.
        nav_->setViewControllers({screen_.data()}, false);
        settle();
        button->setMode(QString::fromLatin1(c.mode));
        app_.addAppState(QString::fromLatin1(c.autoNowPlaying), QStringLiteral("autoNowPlaying"));
        screen_->switchOnPlay(c.playing);
        settle();
        EXPECT_EQ(nav_->topViewController() == screens_.nowPlaying, c.shows) << c.mode << c.playing << c.autoNowPlaying;
    }
}

TEST_F(BrowseScreenTest, TheSpecialRowPlaysShuffledOnlyForServerOrderedTracksInTheLoadMode)
{
    showScreen();
    NPUIMultiStateButton* button = addLoadAddButton(*screen_);
    // Quotes and backslashes reach the server as they are: every word is a JSON string.
    screen_->setCriterion(Dict{{"album_id", 5}, {"artist", "a \"b\" \\c"}});
    // The expected command carries the criterion's entries as key:value words after cmd, with the
    // quotes and the backslash unescaped.
    const List load{"playlistcontrol", "cmd:load", "album_id:5", "artist:a \"b\" \\c"};

    button->setMode(BVBase::kLoad);
    screen_->setSortOrder(SortFlag::TrackNumber);
    // Shuffling is switched on ahead of the load and in the same post, so the two commands arrive
    // together and in this order.
    const QList<List> shuffled{List{"playlist", "shuffle", 1}, load};
    screen_->specialItemActionForIndexPath(IndexPath(0, 0));
    EXPECT_TRUE(waitFor([&] { return posts().contains(shuffled); })) << postsText(posts());

    struct Case {
        int32_t sort;
        QString mode;
    };
    // Each case misses one of the two conditions: the first is in load mode but sorted by album,
    // the second is unsorted but in add mode. Neither may send the shuffle command.
    for (const Case& c : {Case{SortFlag::Album, BVBase::kLoad}, Case{SortFlag::Unsorted, BVBase::kAdd}}) {
        button->setMode(c.mode);
        screen_->setSortOrder(c.sort);
        // A deep copy, so that replacing the command word leaves load unchanged for the next
        // round.
        List single = load.deepCopy();
        single.replace(1, "cmd:" + c.mode);
        screen_->specialItemActionForIndexPath(IndexPath(0, 0));
        // Whole posts are compared. The earlier post, with shuffle and load together, therefore
        // cannot satisfy the load case here.
        EXPECT_TRUE(waitFor([&] { return posts().contains(QList<List>{single}); })) << postsText(posts());
    }
    EXPECT_EQ(screen_->specialItemTrackText(true), "Play shuffled");
    EXPECT_EQ(screen_->specialItemTrackText(false), "Add All");
}

TEST_F(BrowseScreenTest, WithoutAPlayerTheSpecialRowStillLeadsToNowPlayingOnLoad)
{
    showScreen();
    NPUIMultiStateButton* button = addLoadAddButton(*screen_);
    screen_->setCriterion(Dict{{"album_id", 5}});
    // With no player there is nothing playing, so the row behaves like the cases above with
    // playing set to false: add stays on the screen and load moves on.
    ZVPlayer::setCurrentPlayer(nullptr);
    app_.addAppState(QStringLiteral("1"), QStringLiteral("autoNowPlaying"));
    for (const QString& mode : {BVBase::kAdd, BVBase::kLoad}) {
        nav_->setViewControllers({screen_.data()}, false);
        settle();
        button->setMode(mode);
        screen_->specialItemActionForIndexPath(IndexPath(0, 0));
        settle();
        EXPECT_EQ(nav_->topViewController() == screens_.nowPlaying, mode == BVBase::kLoad) << mode.toStdString();
    }
}

TEST_F(BrowseScreenTest, ATapOnACoverPlaysItsAlbumUnlessPlayingIsBlocked)
{
    ASSERT_TRUE(showLoaded(12, 4, ZVBaseList::Complete));
    TableViewCell* cell = firstVisibleCell();
    ASSERT_TRUE(cell);
    const IndexPath row = table()->indexPathForCell(cell);
    // The control sits inside the cell's content view. artworkPlay() receives nothing but this
    // control and has to work out the row from where it lies.
    auto* cover = new Control(Rect(0, 0, 40, 40));
    cell->contentView()->addSubview(cover);
    const QString element = screen_->getAlbumElementForIndexPath(row);
    ASSERT_FALSE(element.isEmpty());

    screen_->artworkPlay(cover);
    EXPECT_TRUE(waitFor([&] { return posts().contains(QList<List>{(List{"playlistcontrol", "cmd:load", element})}); })) << postsText(posts());
    EXPECT_FALSE(cell->contentView()->isOpaque());  // the selection shows through
    // The content view becomes opaque again only after both delays, the one before deselecting and
    // the one for cleaning up after it.
    advance(BVBase::kDeselectDelay + BVBase::kCleanupDeselectDelay);
    EXPECT_TRUE(cell->contentView()->isOpaque());

    // Party mode blocks playing, so the tap on the cover is treated as a selection of the row.
    app_.addAppState(QStringLiteral("1"), QStringLiteral("partyModeEnabled"));
    screen_->artworkPlay(cover);
    // Exactly one entry also shows that the first tap, which played the album, did not select the
    // row as well.
    EXPECT_EQ(screen_->selected, QList<IndexPath>{row});
}

// --- Now Playing and going back ---------------------------------------------------------------------

TEST_F(BrowseScreenTest, NowPlayingIsPushedOnceAndReturnedToNeverTwice)
{
    showScreen();
    screen_->showNowPlaying(nullptr);
    settle();
    ViewController* nowPlaying = screens_.nowPlaying;
    EXPECT_EQ(nav_->viewControllers(), (QList<ViewController*>{screen_.data(), nowPlaying}));
    EXPECT_TRUE(nowPlaying->hidesBottomBarWhenPushed());
    screen_->showNowPlaying(nullptr);  // already on top
    EXPECT_EQ(nav_->viewControllers().size(), 2);

    // Deeper: back to it, the screens between go.
    QObject keeper;
    auto* deeper = new AlbumsScreen(TableView::Style::Plain, &keeper);
    auto* deepest = new AlbumsScreen(TableView::Style::Plain, &keeper);
    nav_->pushViewController(deeper, false);
    nav_->pushViewController(deepest, false);
    settle();
    // Asked from two screens above Now Playing. Pushing would put the same screen on the stack
    // twice, so the stack is cut back to it instead.
    deepest->showNowPlaying(nullptr);
    letStackSettle();
    EXPECT_EQ(nav_->viewControllers(), (QList<ViewController*>{screen_.data(), nowPlaying}));

    // Now Playing at the bottom of the stack: one copy of it, still.
    nav_->setViewControllers({nowPlaying, deeper}, false);
    settle();
    deeper->showNowPlaying(nullptr);
    letStackSettle();
    EXPECT_EQ(nav_->viewControllers(), QList<ViewController*>{nowPlaying});
    nav_.reset();
}

TEST_F(BrowseScreenTest, InsideThePlayerManagementPageThePagerTurnsAndTheLookIsDark)
{
    screen_ = new AlbumsScreen();
    auto page = std::make_unique<PageNavigation>(screen_.data());
    window_->setRootViewController(page.get());
    settle();
    screen_->showNowPlaying(nullptr);
    settle();
    // Inside this page Now Playing is reached by turning the pager, so the page's own stack stays
    // as it was.
    EXPECT_EQ(screens_.nowPlaying->pages, QStringList{"Now Playing"});
    EXPECT_EQ(page->viewControllers(), QList<ViewController*>{screen_.data()});
    EXPECT_EQ(screen_->bvBackgroundColor(), QColor(23, 59, 102));
    EXPECT_EQ(screen_->bvTextColor(), QColor(Qt::white));
    EXPECT_EQ(table()->contentInset().bottom, 96);
    // The caller owns the accessory view it gets, hence the unique_ptr.
    std::unique_ptr<View> chevron(screen_->bvAccessoryView());
    EXPECT_TRUE(chevron);
    const Image icon = Image::named(QStringLiteral("settings.png"));
    // The menu image is a recoloured copy of the icon. Size and transparency must match the
    // source, so the test compares the alpha at the middle and leaves the colours out.
    const QImage light = screen_->bvMenuImage(icon).toQImage();
    const QImage dark = icon.toQImage();
    ASSERT_EQ(light.size(), dark.size());
    const QPoint middle(dark.width() / 2, dark.height() / 2);
    EXPECT_EQ(qAlpha(light.pixel(middle)), qAlpha(dark.pixel(middle)));  // the same shape
    // The page is a local object that the window still has as its root, so it is taken out before
    // it is destroyed.
    window_->setRootViewController(nullptr);
    page.reset();
}

TEST_F(BrowseScreenTest, BackingOutPopsShowsNowPlayingOrEndsAModalPresentation)
{
    // Above a plain screen: popped to it.
    QObject keeper;
    auto* home = new ViewController(&keeper);
    nav_ = std::make_unique<NavigationController>(home);
    window_->setRootViewController(nav_.get());
    // The keeper is the parent, so the screen survives being popped and can be used again in the
    // later parts of this test.
    screen_ = new AlbumsScreen(TableView::Style::Plain, &keeper);
    nav_->pushViewController(screen_, false);
    settle();
    screen_->backOut();
    settle();
    EXPECT_EQ(nav_->viewControllers(), QList<ViewController*>{home});

    // Above Now Playing: shown by returning to it.
    nav_->setViewControllers({screens_.getNowPlaying(), screen_.data()}, false);
    settle();
    screen_->backOut();
    letStackSettle();
    EXPECT_EQ(nav_->viewControllers(), QList<ViewController*>{screens_.nowPlaying.data()});

    // The root of a tab: nothing; the root of a modal presentation: dismissed.
    nav_->setViewControllers({screen_.data()}, false);
    settle();
    // With nothing below it and no modal presentation there is nowhere to go, and the stack must
    // stay as it is.
    screen_->backOut();
    EXPECT_EQ(nav_->viewControllers(), QList<ViewController*>{screen_.data()});
    // The screen leaves this stack before it becomes the root of the modal one, and home returns
    // as the presenter.
    nav_->setViewControllers({home}, false);
    settle();
    auto* modal = new NavigationController(screen_.data(), &keeper);
    // Being a root is not enough to end a presentation. This flag is what sets the case apart from
    // the root of a tab above.
    screen_->setIsModal(true);
    home->presentModalViewController(modal, false);
    settle();
    EXPECT_EQ(home->modalViewController(), modal);
    screen_->backOut();
    advance(ViewController::kModalDuration);
    settle();
    EXPECT_EQ(home->modalViewController(), nullptr);
    nav_.reset();
}

// --- The cache-progress overlay ---------------------------------------------------------------------

TEST_F(BrowseScreenTest, AMasterScreenShowsTheOverlayWhileItsListFillsAndNotAgainOnceClosed)
{
    library().generate(300, 6);
    // Replies are held back until releaseUntil() lets them through, so the half-filled list can be
    // examined between them.
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
    showScreen();
    ZVAlbums* master = giveMaster();
    ASSERT_TRUE(releaseUntil([&] { return screen_->cacheProgress() != nullptr; }));
    EXPECT_EQ(master->state(), ZVBaseList::Partial);
    // The first reply brings 100 of the 300 albums, which makes the progress one third.
    EXPECT_FLOAT_EQ(screen_->cacheProgress()->progressValue(), 100.f / 300.f);
    // The overlay lies in the navigation controller's view, not in the screen's own, so its place
    // is worked out from the navigation bar.
    EXPECT_EQ(screen_->cacheProgress()->view()->superview(), nav_->view());
    NavigationBar* bar = nav_->navigationBar();
    // The bar's lower edge is converted to the coordinates of the view that holds the overlay,
    // since a frame is given in its superview's terms.
    EXPECT_EQ(screen_->cacheProgress()->view()->frame().top(), bar->convertRectToView(bar->bounds(), nav_->view()).bottom());
    savePng(window_.get(), QStringLiteral("browse-cache-progress"));

    // Closed: it stays away while this load goes on.
    screen_->cacheProgress()->dismissMe();
    // The screen lets go of the overlay as soon as it is dismissed, although the overlay itself
    // still has to slide out.
    EXPECT_EQ(screen_->cacheProgress(), nullptr);
    // The second reply, at 200 rows, is the point where an overlay that forgot it was closed would
    // come back.
    ASSERT_TRUE(releaseUntil([&] { return master->count() == 200 && !master->isSorting(); }));
    EXPECT_EQ(screen_->cacheProgress(), nullptr);
    ASSERT_TRUE(releaseUntil([&] { return master->state() == ZVBaseList::Complete && !master->isSorting(); }));

    // The next load shows it again, and its completion takes it away.
    ASSERT_TRUE(waitFor([&] { return !master->requestor()->busy(); }));
    server_->flushCache(ZVAlbums::kCacheBit);
    ASSERT_TRUE(releaseUntil([&] { return screen_->cacheProgress() != nullptr; }));
    // A pointer of the test's own, because the screen drops its pointer on completion while the
    // overlay lives on to slide out.
    QPointer<ZVCacheProgress> overlay = screen_->cacheProgress();
    ASSERT_TRUE(releaseUntil([&] { return master->state() == ZVBaseList::Complete && !master->isSorting(); }));
    EXPECT_EQ(screen_->cacheProgress(), nullptr);
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->isLeaving());
}

TEST_F(BrowseScreenTest, AScreenOfItsOwnListShowsNoOverlay)
{
    library().generate(300, 6);
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
    showScreen();
    giveOwnList();
    // Stops at 100 of 300 rows, the same stage at which a master list shows its overlay, so its
    // absence here is down to the kind of list.
    ASSERT_TRUE(releaseUntil([&] { return screen_->myList()->count() == 100; }));
    EXPECT_EQ(screen_->cacheProgress(), nullptr);
}

TEST_F(BrowseScreenTest, TheOverlayLeavesWithItsScreen)
{
    library().generate(300, 6);
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
    showScreen();
    giveMaster();
    ASSERT_TRUE(releaseUntil([&] { return screen_->cacheProgress() != nullptr; }));
    QPointer<ZVCacheProgress> overlay = screen_->cacheProgress();
    // The stack is given another screen first, so the navigation controller no longer holds the
    // one about to be deleted.
    nav_->setViewControllers({new ViewController(nav_.get())}, false);
    delete screen_.data();
    settle();
    // The overlay is not freed together with the screen. It starts to leave and frees itself after
    // the usual time.
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->isLeaving());
    advance(ZVSlideIn::kFreeAfter);
    settle();
    EXPECT_FALSE(overlay);
}

// --- The error banner ---------------------------------------------------------------------------------

TEST_F(BrowseScreenTest, AFailedListShowsOneBannerThatLeavesByItself)
{
    library().generate(150, 8);
    // Has to be set before the list is given to the screen, as it is what makes the load end in
    // Failed.
    library().dropLoopAt(QStringLiteral("albums"), 0);
    showScreen();
    giveOwnList();
    ASSERT_TRUE(listReaches(ZVBaseList::Failed));
    View* banner = screen_->view()->viewWithTag(BVBase::kErrorBannerTag);
    ASSERT_TRUE(banner);
    // The banner shows the list's own error if there is one, and the server's current error
    // otherwise. The expected text is chosen the same way.
    QString expected = screen_->myList()->lastError();
    if (expected.isEmpty())
        expected = ZVServer::currentError();
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(banner->findSubviewOfClass<Label>()->text(), expected);
    savePng(window_.get(), QStringLiteral("browse-error-banner"));

    // Another error event while it shows: no second banner.
    screen_->announceListNew(screen_->myList());
    int banners = 0;
    // viewWithTag() would return one match and hide a second, so the subviews are counted by their
    // tag.
    for (View* v : screen_->view()->subviews())
        banners += v->tag() == BVBase::kErrorBannerTag ? 1 : 0;
    EXPECT_EQ(banners, 1);

    advance(ZVError::kShownFor + ZVSlideIn::kFreeAfter);
    settle();
    EXPECT_FALSE(screen_->view()->viewWithTag(BVBase::kErrorBannerTag));
}

// --- A change of server -------------------------------------------------------------------------------

TEST_F(BrowseScreenTest, AChangeOfCurrentServerDropsTheList)
{
    ASSERT_TRUE(showLoaded(20, 9, ZVBaseList::Complete));
    ZVServer::setCurrentServer(nullptr);
    // Checked without letting any events run, so the list has to be dropped within the change of
    // server itself.
    EXPECT_EQ(screen_->myList(), nullptr);
    EXPECT_EQ(screen_->count(), 0);
    EXPECT_EQ(screen_->numentries(), 0);
    // The reload makes the table ask the screen again now that it has no list. Sections may
    // remain, but none of them may report a row.
    table()->reloadData();
    for (int s = 0; s < table()->numberOfSections(); ++s)
        EXPECT_EQ(table()->numberOfRowsInSection(s), 0);
}

// --- Context menus ------------------------------------------------------------------------------------

TEST_F(BrowseScreenTest, AHoldOnARowOpensItsContextMenuThroughTheTableOfScreens)
{
    ASSERT_TRUE(showLoaded(12, 4, ZVBaseList::Complete));
    ASSERT_TRUE(firstVisibleCell());
    const IndexPath row = table()->indexPathForCell(firstVisibleCell());
    const QString album = screen_->itemName4IndexPath(row);
    const QString element = screen_->getElementForIndexPath(row);

    // Not there yet: said once, nothing opens.
    screen_->directPlayWithIndexPath(row);
    screen_->directPlayWithIndexPath(row);
    EXPECT_EQ(nav_->viewControllers().size(), 1);
    EXPECT_EQ(logs_.filter("BVContextMenu").size(), 1);

    // Records which initialiser was used. All three are registered, so a wrong choice would show
    // up here by name instead of failing to open.
    QStringList initialisers;
    ScreenArguments heard;
    for (const QString& init : {QStringLiteral("initMenuWithTitle:andItemType:andItem:"),
                                QStringLiteral("initLegacyMenuWithTitle:andItemTitle:andItem:"),
                                QStringLiteral("initGeneratedMenuWithTitle:andItemTitle:andItem:")}) {
        // The name is captured by value because the loop variable is gone when the screen is made;
        // the rest is captured by reference so that results reach the test.
        ScreenClasses::registerScreen(QStringLiteral("BVContextMenu"), init, [&, init](const ScreenArguments& a) {
            initialisers.append(init);
            heard = a;
            return new ViewController();
        });
    }
    const Rect rect = table()->rectForRowAtIndexPath(row);
    finger_->press(table(), rect.center());
    // The hold is recognised once the delay has passed with the finger still down, so the clock
    // moves between press and release.
    advance(BVTableView::kHoldDelay);
    finger_->release();
    settle();
    ASSERT_EQ(initialisers.size(), 1);
    // The server's ability to supply context menus decides between the first two initialisers. The
    // generated menu must not be used for this row.
    EXPECT_EQ(initialisers[0], server_->canContextMenu() ? "initMenuWithTitle:andItemType:andItem:"
                                                         : "initLegacyMenuWithTitle:andItemTitle:andItem:");
    EXPECT_EQ(heard.title, "Album Info");
    EXPECT_EQ(heard.itemType, "album");
    EXPECT_EQ(heard.itemTitle, album);
    // The element has the form key:value, so section 1 after splitting at the colon is the id:
    // "album_id:5" would give "5".
    EXPECT_EQ(heard.criterion, (Dict{{"album_id", element.section(u':', 1)}}));
    EXPECT_EQ(nav_->viewControllers().size(), 2);

    // Without a player there is nothing to play from a menu.
    ZVPlayer::setCurrentPlayer(nullptr);
    screen_->directPlayWithIndexPath(row);
    // The count stays at the one menu opened by the hold, so the request without a player made no
    // new screen.
    EXPECT_EQ(initialisers.size(), 1);
}

TEST_F(BrowseScreenTest, ACriterionsFirstKnownKeyNamesTheMenu)
{
    showScreen();
    struct Case {
        Dict criterion;
        const char* title;
        const char* type;
    };
    // The known keys have an order of their own: genre_id wins although year is written before it.
    // A key with a null value is passed over, so the third case falls to year, and an unknown key
    // yields empty strings.
    const Case cases[] = {
        {Dict{{"album_id", 5}, {"year", 1999}}, "Album Info", "album"},
        {Dict{{"year", 1999}, {"genre_id", 3}}, "Genre Info", "genre"},
        {Dict{{"track_id", Value()}, {"year", 1999}}, "Year Info", "year"},
        {Dict{{"title", "x"}}, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screen_->levelTitle(c.criterion), QString::fromLatin1(c.title));
        EXPECT_EQ(screen_->itemType(c.criterion), QString::fromLatin1(c.type));
    }
    screen_->setCriterion(Dict{{"artist_id", 2}});
    // Called without an argument, it goes by the screen's own criterion, set on the line before.
    EXPECT_EQ(screen_->levelTitle(), "Artist Info");
    // A playlist has a type only where the server supplies the context menus; otherwise the answer
    // is empty.
    EXPECT_EQ(screen_->itemType(Dict{{"playlist_id", 1}}), server_->canContextMenu() ? "playlist" : "");
}

// --- Loading overlay and tutorial ---------------------------------------------------------------------

TEST_F(BrowseScreenTest, TheLoadingOverlayShowsUntilTheFirstReply)
{
    library().generate(30, 2);
    // The reply is held so that the overlay can be seen at all before the list gets its first
    // rows.
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
    screen_ = new AlbumsScreen();
    giveOwnList();
    nav_ = std::make_unique<NavigationController>(screen_.data());
    window_->setRootViewController(nav_.get());
    settle();
    ASSERT_TRUE(screens_.loading);
    EXPECT_EQ(screens_.loading->superview(), table());
    // The overlay is taken out of the table but not deleted, so its missing superview is what
    // tells that it has gone.
    ASSERT_TRUE(releaseUntil([&] { return !screens_.loading->superview(); }));
    EXPECT_GE(screen_->numentries(), 0);
}

TEST_F(BrowseScreenTest, TheContextMenuTutorialShowsOnceASecondAfterTheFirstAppearance)
{
    // Clears the mark that the tutorial has been seen, which would otherwise keep it from showing.
    app_.removeAppStateForKey(QStringLiteral("ContextmenuHelp"));
    int made = 0;
    ScreenClasses::registerScreen(QStringLiteral("ZVHContext"), ScreenClasses::kPlainInit, [&](const ScreenArguments&) {
        ++made;
        return new ViewController();
    });
    showScreen();
    // Just short of the delay nothing may have been made; the remaining hundredth of a second then
    // brings the tutorial up.
    advance(BVBase::kSplashHelpDelay - 0.01);
    EXPECT_EQ(made, 0);
    advance(0.01);
    settle();
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(screen_->modalViewController());
    screen_->dismissModalViewControllerAnimated(false);
    settle();

    QObject keeper;
    auto* another = new AlbumsScreen(TableView::Style::Plain, &keeper);
    // A second screen gets its own first appearance and the full delay. The count must stay at
    // one, as the tutorial is shown once for all screens and not once for each.
    nav_->pushViewController(another, false);
    settle();
    advance(BVBase::kSplashHelpDelay);
    EXPECT_EQ(made, 1);
    nav_.reset();
}
