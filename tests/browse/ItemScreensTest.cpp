// The item browser, the Internet radio tab and the music folder, headless
// against the double and driven as a user would: rows, images and covers,
// descending, the special row, plays in each mode (serialized or in one
// POST), the one-item push-out and menus that hold themselves, search texts
// and typed stream addresses, context menus, party mode, and bad input.
#include "BrowseScreenTestSupport.h"

#include "BVMusicFolder.h"
#include "BVRadios.h"
#include "BVXML.h"
#include "BrowseScreens.h"
#include "DictionaryZorvo.h"
#include "ImageView.h"
#include "TextField.h"
#include "TextScreen.h"
#include "ZVImageControl.h"
#include "ZVMusicFolder.h"
#include "ZVRadios.h"
#include "ZVXML.h"

namespace {
// What a stand-in of a screen that is not here was made with.
struct Made {
    // The name the screen was asked for by. The recording screen also takes it as its title, and
    // madeOf() filters by it.
    QString className;
    // Tells apart the ways one class can be made. BVContextMenu is registered under three of
    // these, and the tests check which one a tap led to.
    QString initialiser;
    // Held by value, so a test can still look at the arguments after the screen itself has been
    // popped.
    ScreenArguments arguments;
};

// Turns each word of a command into its text, so that an expected command can be written as a
// plain list of strings, whatever type a word had when it was sent.
QStringList words(const List& command)
{
    QStringList out;
    for (const Value& w : command)
        out << w.toString();
    return out;
}

// The colour at the middle of an image.
QColor middle(const Image& image)
{
    // A null image gives an invalid QColor, which equals no expected colour. A test can therefore
    // poll this while an image is still loading, and the wait simply goes on.
    const QImage q = image.toQImage();
    return q.isNull() ? QColor() : q.pixelColor(q.width() / 2, q.height() / 2);
}
}

// Fixture for the three list screens. The screens under test run for real in a navigation stack,
// while the menus and track lists they open are replaced by plain screens that note their
// arguments in made_. A test usually shows a root with showRoot(), waits with loadedTop(), acts
// through tapRow(), holdRow() or typeIntoRow(), then looks at the stack, at made_ or at the POSTs
// the server double received.
class ItemScreensTest : public BrowseScreenTest {
protected:
    // Registers the browse screens first and the recording screens after them. Each recording
    // screen is bound to a class name together with an initialiser, so a screen asked for with
    // another initialiser is not noted here.
    void SetUp() override
    {
        BrowseScreenTest::SetUp();
        BrowseScreens::registerAll();
        ZVCoverService::shared().createImageLoaders();
        for (const auto& [cls, init] : {std::pair{"BVContextMenu", "initGeneratedMenuWithTitle:andItemTitle:andMenu:"},
                                        std::pair{"BVContextMenu", "initWithTitle:andItemTitle:andCommand:andWindowFields:"},
                                        std::pair{"BVContextMenu", "initGeneratedMenuWithTitle:andItemTitle:andItem:"},
                                        std::pair{"BVMenu", "initWithTitle:andCommand:andWindowFields:andSortOrder:"},
                                        std::pair{"BVPlaylistsTracks", "initWithTitle:andCriterion:andSortOrder:"}}) {
            const QString c = QString::fromLatin1(cls), i = QString::fromLatin1(init);
            // The class name and initialiser are captured by copy because the factory is called
            // long after this turn of the loop has ended. Capturing them by reference would leave
            // it with dead strings.
            ScreenClasses::registerScreen(c, i, [this, c, i](const ScreenArguments& a) -> ViewController* {
                made_.append(Made{c, i, a});
                auto* screen = new ViewController();
                screen->setTitle(c);
                return screen;
            });
        }
    }
    // Takes things down from the outside in: the navigation stack goes first, then the root
    // screen, and settle() runs before the classes are unregistered. The base fixture comes last
    // because the steps before it still use what it set up.
    void TearDown() override
    {
        stack_.reset();
        // The QPointer is null if the screen is already gone, and deleting null does nothing, so
        // this line holds in both cases.
        delete root_.data();
        settle();
        for (const char* cls : {"BVMenu", "BVPlaylistsTracks", "BVXML", "BVRadios", "BVMusicFolder"})
            ScreenClasses::unregisterScreen(QString::fromLatin1(cls));
        ZVRadios::resetForTests();
        BrowseScreenTest::TearDown();
    }

    ItemMenuDouble& menus() { return double_.itemMenus(); }
    MusicFolderDouble& folders() { return double_.musicFolder(); }

    // Puts a screen at the bottom of a new navigation stack and shows it in the window. The result
    // is null if the screen is not an S. A test that shows a second root must first reset stack_
    // and delete root_.data(), because root_ is overwritten here and the earlier screen would be
    // lost.
    template <class S>
    S* showRoot(ViewController* made)
    {
        root_ = made;
        stack_ = std::make_unique<NavigationController>(made);
        window_->setRootViewController(stack_.get());
        settle();
        return qobject_cast<S*>(made);
    }
    ViewController* top() const { return stack_->topViewController(); }
    // Null when the top screen is of another class, which some tests use to find out which kind of
    // screen a tap has opened.
    template <class S>
    S* topAs() const
    {
        return qobject_cast<S*>(top());
    }
    // Counts the root as well, so 1 means that nothing has been pushed.
    int depth() const { return int(stack_->viewControllers().size()); }
    // The screen on top, its list loaded to the end and sectioned, its push animation over.
    template <class S>
    S* loadedTop()
    {
        advance(NavigationController::kPushDuration);
        S* s = nullptr;
        // The top is read again at each poll because a loading screen may push another by itself;
        // the result is then the later screen. That is why comparing the result with the root also
        // checks that the root stayed on top. Kept is one bit of the state, hence the mask, and
        // sorting may still run once it is set. A timeout or another class on top gives null.
        const bool ok = waitFor([&] {
            s = topAs<S>();
            return s && s->myList() && (s->myList()->state() & ZVBaseList::Kept) && !s->myList()->isSorting();
        });
        settle();
        return ok ? s : nullptr;
    }
    TableView* tableOf(BVBase* s) { return s->tableView(); }
    // The index path of the row whose item has this value under the key.
    IndexPath rowOf(BVBase* s, const QString& key, const QString& value)
    {
        ZVBaseList* list = s->myList();
        // The first match wins if several items share the value. A screen without a list falls
        // straight through to the invalid path below.
        for (int r = 0; list && r < list->count(); ++r) {
            if (stringForKey(list->entryForRow(r), key) == value) {
                // With the special row on show the items move down by one section. In the music
                // folder test the special row is (0, 0) and the fourth track is (1, 3), so a path
                // made without offsetItem() would point at the wrong row.
                const ZVListPath p = list->indexPathForRow(r, s->offsetItem());
                return IndexPath(p.section, p.row);
            }
        }
        // An invalid path stands for "not found". tapRow() checks for it and fails the test there,
        // before anything is tapped.
        return IndexPath();
    }
    // Scrolls the row into view first, since a table has cells just for the rows it shows. The
    // scroll position stays changed afterwards, so a test that needs several rows in view at once
    // has to scroll back itself.
    TableViewCell* cellAt(BVBase* s, const IndexPath& path)
    {
        tableOf(s)->scrollToRowAtIndexPath(path, TableView::ScrollPosition::Top, false);
        settle();
        return tableOf(s)->cellForRowAtIndexPath(path);
    }
    // A failed ASSERT leaves just this helper, not the test that called it, and it needs a
    // function returning void. The row's rectangle is read after cellAt() has scrolled, when the
    // row can be reached by the finger.
    void tapRow(BVBase* s, const IndexPath& path)
    {
        ASSERT_TRUE(path.isValid());
        ASSERT_TRUE(cellAt(s, path));
        finger_->tap(tableOf(s), tableOf(s)->rectForRowAtIndexPath(path).center());
        settle();
    }
    void holdRow(BVBase* s, const IndexPath& path)
    {
        ASSERT_TRUE(cellAt(s, path));
        finger_->press(tableOf(s), tableOf(s)->rectForRowAtIndexPath(path).center());
        // Time passes while the finger is still down, so the press counts as a hold. Releasing
        // before the delay is over would make it a tap, which does something else on the same row.
        advance(BVTableView::kHoldDelay);
        finger_->release();
        settle();
    }
    // Types into the row's text field and presses Return.
    void typeIntoRow(BVBase* s, const IndexPath& path, int fieldTag, const QString& text)
    {
        TableViewCell* cell = cellAt(s, path);
        ASSERT_TRUE(cell);
        auto* field = qobject_cast<TextField*>(cell->viewWithTag(fieldTag));
        ASSERT_TRUE(field);
        // A cell carries both the label and the text field and hides the one its item does not
        // need. Finding the field by its tag is therefore no proof that the user could type into
        // it.
        ASSERT_FALSE(field->isHidden());
        finger_->tap(field);
        settle();
        ASSERT_TRUE(field->isEditing());
        // The text is set in one go and not key by key. Editing must have begun before that, which
        // the check above makes sure of, and Return then sends it off.
        field->setText(text);
        field->pressReturn();
        settle();
    }
    // The POSTs of the player's play commands (the status and its follow-ups left out).
    QList<QList<List>> playPosts()
    {
        // The first word of a POST's first command decides for the whole POST. A POST with several
        // commands stays one entry, so the size of the result counts requests, not commands.
        static const QStringList notPlays{"status", "trackstat", "playerpref", "alarms", "getexternalvolumeinfo"};
        QList<QList<List>> out;
        for (const QList<List>& post : posts()) {
            if (!post.isEmpty() && !notPlays.contains(post.first().at(0).toString()))
                out << post;
        }
        return out;
    }
    // The play POSTs from the given one on, once that many have come.
    QList<QList<List>> postsFrom(int first, int expected)
    {
        // EXPECT is used because ASSERT cannot be used in a function that returns a value. The
        // first number is the count taken before the action under test. What is returned runs to
        // the end of the list, so a command too many also shows up in the caller's comparison.
        EXPECT_TRUE(waitFor([&] { return playPosts().size() >= first + expected; })) << playPosts().size() - first << " of " << expected;
        return playPosts().mid(first);
    }
    // Joins the commands of several POSTs into one list and so loses where one POST ended. Tests
    // that care whether commands went out together or one by one check the number of POSTs as
    // well.
    QList<QStringList> commandsOf(const QList<QList<List>>& sent)
    {
        QList<QStringList> out;
        for (const QList<List>& post : sent) {
            for (const List& c : post)
                out << words(c);
        }
        return out;
    }
    // Changes the double's player and pushes its status, then waits until the app's own player has
    // the new value. Without the wait, a tap right afterwards could still act on the old shuffle
    // state.
    void setShuffle(int on)
    {
        double_.players().player(kPlayerID)->shuffle = on;
        double_.players().pushStatus(kPlayerID);
        ASSERT_TRUE(waitFor([&] { return ZVPlayer::currentPlayer()->shuffle() == on; }));
    }
    void partyMode(bool on) { app_.addAppState(on ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("partyModeEnabled")); }
    // The radio list with both replies in.
    bool radiosLoaded(BVRadios* screen)
    {
        // The list arrives in two parts. The first reply brings it to 6 entries, counting the
        // address row at the top; the second query goes out after its delay and brings it to 8.
        // Time is moved on after the first part is in, and a timeout of either wait gives false.
        if (!waitFor([&] { return screen->numentries() == 6; }))
            return false;
        advance(ZVRadios::kSecondQueryDelay);
        const bool both = waitFor([&] { return screen->numentries() == 8; });
        settle();
        return both;
    }
    // Gives the records in the order the screens were made, so last() is the newest. Records are
    // not cleared during a test, and the counts in the tests therefore add up from one step to the
    // next.
    QList<Made> madeOf(const QString& cls) const
    {
        QList<Made> out;
        for (const Made& m : made_) {
            if (m.className == cls)
                out << m;
        }
        return out;
    }

    std::unique_ptr<NavigationController> stack_;
    // Turns null by itself when the screen is deleted, which lets the tests and TearDown() delete
    // through it without asking first.
    QPointer<ViewController> root_;
    // Filled by the factories registered in SetUp(), one entry for each screen made.
    QList<Made> made_;
};

// --- The item browser ------------------------------------------------------------------------

TEST_F(ItemScreensTest, AnItemMenuShowsItsItemsWithTheirImages)
{
    auto* screen = showRoot<BVXML>(ScreenClasses::makeWithRootTitle("BVXML", "Podcasts", "podcast"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->cmd(), "podcast");
    EXPECT_TRUE(screen->isRoot());
    // Equality with the root also says that the menu did not open one of its items by itself.
    ASSERT_EQ(loadedTop<BVXML>(), screen);
    EXPECT_EQ(screen->navigationItem()->title(), "Podcasts");
    EXPECT_TRUE(screen->xmlList()->hasImages());
    EXPECT_EQ(tableOf(screen)->rowHeight(), 66);

    // A playlist with its image, a search field, an episode with its arrow left out (it has an image).
    TableViewCell* morning = cellAt(screen, rowOf(screen, "name", "Morning Show"));
    ASSERT_TRUE(morning);
    EXPECT_EQ(morning->accessoryType(), TableViewCell::AccessoryType::DisclosureIndicator);
    auto* image = qobject_cast<ZVImageControl*>(morning->viewWithTag(BVXML::kImageTag));
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->isHidden());
    // The search row has its label, field and search mark all in the cell. The item's type shows
    // in which of them are hidden.
    TableViewCell* search = cellAt(screen, rowOf(screen, "name", "Search Podcasts"));
    auto* field = qobject_cast<TextField*>(search->viewWithTag(BVXML::kFieldTag));
    EXPECT_FALSE(field->isHidden());
    EXPECT_EQ(field->placeholder(), "Search Podcasts");
    EXPECT_TRUE(search->viewWithTag(BVXML::kLabelTag)->isHidden());
    EXPECT_FALSE(search->viewWithTag(BVXML::kSearchMarkTag)->isHidden());
    TableViewCell* night = cellAt(screen, rowOf(screen, "name", "Night Radio"));
    EXPECT_EQ(night->accessoryType(), TableViewCell::AccessoryType::None);
    EXPECT_TRUE(night->imageView()->image().isNull());

    // The images come from the server, relative paths and addresses alike.
    tableOf(screen)->scrollToRowAtIndexPath(IndexPath(0, 0), TableView::ScrollPosition::Top, false);
    settle();
    // A row out of view has no cell and gives an empty image, so the wait below sees a colour that
    // does not match and does not touch a null pointer.
    const auto imageOf = [&](const QString& name) {
        TableViewCell* cell = tableOf(screen)->cellForRowAtIndexPath(rowOf(screen, "name", name));
        return cell ? qobject_cast<ZVImageControl*>(cell->viewWithTag(BVXML::kImageTag))->image() : Image();
    };
    ASSERT_TRUE(waitFor([&] { return middle(imageOf("Morning Show")) == QColor(200, 90, 40) && middle(imageOf("World Service")) == QColor(200, 90, 40); }));
    ui_test::savePng(window_.get(), QStringLiteral("item-menu-with-images"));
}

TEST_F(ItemScreensTest, APlaylistOpensWithItsHeadlineAndPlaysFromTheTappedItem)
{
    auto* root = showRoot<BVXML>(BVXML::rootScreen("Podcasts", "podcast"));
    ASSERT_EQ(loadedTop<BVXML>(), root);
    tapRow(root, rowOf(root, "name", "Morning Show"));
    BVXML* playlist = loadedTop<BVXML>();
    ASSERT_TRUE(playlist);
    ASSERT_NE(playlist, root);
    EXPECT_TRUE(playlist->offsetItem());
    EXPECT_EQ(playlist->headlineImage(), "plugins/Podcast/html/images/morning.png");
    EXPECT_EQ(playlist->criterion(), (Dict{{"item_id", "7fa1.0"}}));
    TableViewCell* special = cellAt(playlist, IndexPath(0, 0));
    EXPECT_EQ(qobject_cast<Label*>(special->viewWithTag(BVBase::kSpecialLabelTag))->text(), "Play shuffled");
    EXPECT_FALSE(special->viewWithTag(BVBase::kSpecialImageTag)->isHidden());
    EXPECT_EQ(playlist->tableViewHeightForRowAtIndexPath(tableOf(playlist), IndexPath(0, 0)), 75);

    // After a playlist inside the playlist, the tapped item plays alone.
    int first = int(playPosts().size());
    // Playing the whole list from a row works by jumping to the row's number, and that number is
    // right just as long as each row before it yields one track. "Bonus Material" stands before
    // this episode and holds 2 items, so the numbers may no longer agree and the item is sent by
    // its own id.
    tapRow(playlist, rowOf(playlist, "name", "Episode 3: Commute"));
    EXPECT_EQ(commandsOf(postsFrom(first, 1)), (QList<QStringList>{{"podcast", "playlist", "load", "item_id:7fa1.0.3"}}));
    ASSERT_TRUE(waitFor([&] { return stringForKey(ZVPlayer::currentPlayer()->currentTrack(), "title") == "Episode 3: Commute"; }));

    // Before it only audio: the whole playlist from the tapped item, shuffle off first, each after the reply before.
    setShuffle(1);
    letStackSettle();
    // Counted after the stack has settled, so that what was sent for the first play is not taken
    // for a command of the next tap.
    first = int(playPosts().size());
    tapRow(playlist, rowOf(playlist, "name", "Episode 2: Coffee"));
    const QList<QList<List>> serialized = postsFrom(first, 3);
    ASSERT_EQ(serialized.size(), 3);
    // Shuffle has to be off before the load, or index 1 would pick a track from a mixed order.
    // "Episode 2: Coffee" is the second item, hence index 1 counted from zero, and the index comes
    // last because it refers to the playlist the load has just built.
    EXPECT_EQ(commandsOf(serialized), (QList<QStringList>{{"playlist", "shuffle", "0"}, {"podcast", "playlist", "load", "item_id:7fa1.0"}, {"playlist", "index", "1"}}));

    // In the mode "add": the item alone; the special row adds the playlist.
    finger_->tap(playlist->playModeButton());
    settle();
    EXPECT_EQ(playlist->playMode(), "add");
    EXPECT_EQ(qobject_cast<Label*>(cellAt(playlist, IndexPath(0, 0))->viewWithTag(BVBase::kSpecialLabelTag))->text(), "Add All");
    first = int(playPosts().size());
    tapRow(playlist, rowOf(playlist, "name", "Episode 1: Dawn"));
    // Two taps are two requests: the second waits until the first has arrived, as a user's would.
    postsFrom(first, 1);
    tapRow(playlist, IndexPath(0, 0));
    EXPECT_EQ(commandsOf(postsFrom(first, 2)),
              (QList<QStringList>{{"podcast", "playlist", "add", "item_id:7fa1.0.0"}, {"podcast", "playlist", "add", "item_id:7fa1.0"}}));
    // The chosen mode is also written to the app's state, not just held by this screen.
    EXPECT_EQ(app_.getAppStateForKey("playmode"), Value("add"));

    // A hold on the playlist inside descends into it.
    holdRow(playlist, rowOf(playlist, "name", "Bonus Material"));
    BVXML* bonus = loadedTop<BVXML>();
    ASSERT_TRUE(bonus);
    EXPECT_EQ(bonus->title(), "Bonus Material");
    EXPECT_EQ(bonus->myList()->count(), 2);
}

TEST_F(ItemScreensTest, OnlyAPlaylistOpensByItselfAndAMenuThatHoldsItselfStops)
{
    menus().setItems("probe", QString(), List{ItemMenuDouble::item("p.0", "Only", "playlist", true, false)});
    menus().setItems("probe", "p.0", List{ItemMenuDouble::item("p.0.0", "Track", "audio", false, true)});
    auto* root = showRoot<BVXML>(BVXML::rootScreen("Probe", "probe"));
    BVXML* opened = loadedTop<BVXML>();
    ASSERT_TRUE(opened);
    EXPECT_NE(opened, root);
    // No row was tapped, so the second screen can have come just from the root opening its single
    // item.
    EXPECT_TRUE(root->popout());
    EXPECT_EQ(opened->title(), "Only");

    struct Case {
        const char* what;
        List items;
        bool inhibit;
    };
    // Each case differs from the one that opened above in one point: the first in the app state,
    // the others in the type of the item. That shows the type and the state each decide on their
    // own.
    const QList<Case> stays{{"inhibited", List{ItemMenuDouble::item("p.0", "Only", "playlist", true, false)}, true},
                            {"a link", List{ItemMenuDouble::item("p.0", "Only", "link", true, false)}, false},
                            {"audio", List{ItemMenuDouble::item("p.0", "Only", "audio", false, true)}, false}};
    for (const Case& c : stays) {
        stack_.reset();
        delete root_.data();
        // Set before the screen is made, since the decision to open the single item falls while
        // the list loads.
        app_.addAppState(c.inhibit ? 1 : 0, "inhibitPushout");
        menus().setItems("probe", QString(), c.items);
        auto* alone = showRoot<BVXML>(BVXML::rootScreen("Probe", "probe"));
        ASSERT_EQ(loadedTop<BVXML>(), alone) << c.what;
        // A push that came late would be missed right after loading. Moving time on gives it the
        // chance to happen before the depth is checked.
        advance(1);
        settle();
        EXPECT_EQ(depth(), 1) << c.what;
    }

    // A playlist that holds itself opens once, and no further.
    app_.addAppState(0, "inhibitPushout");
    stack_.reset();
    delete root_.data();
    menus().setItems("loop", QString(), List{ItemMenuDouble::item("l.0", "Loop", "playlist", true, false)});
    // Asking for the content of l.0 gives l.0 again. The root opens it, which makes two screens;
    // that second screen then finds its own id as its single item and stops, leaving one line in
    // the log.
    menus().setItems("loop", "l.0", List{ItemMenuDouble::item("l.0", "Loop", "playlist", true, false)});
    showRoot<BVXML>(BVXML::rootScreen("Loop", "loop"));
    ASSERT_TRUE(loadedTop<BVXML>());
    // Several rounds, because each further push would need its own load and animation. A chain
    // without an end would have grown past two screens by then.
    for (int i = 0; i < 5; ++i) {
        advance(1);
        settle();
    }
    EXPECT_EQ(depth(), 2);
    EXPECT_EQ(logs_.filter("holds itself").size(), 1);
}

TEST_F(ItemScreensTest, LongListsLoseTheirDisclosureAndTextsAreReadWhole)
{
    struct Case {
        int items;
        bool disclosure;
    };
    // The two sides of the limit: 50 items keep their arrows, 51 lose them.
    for (const Case& c : {Case{50, true}, Case{51, false}}) {
        List links;
        // The first letters run from A to Z and begin again after 26 items, so item 0 and item 26
        // are both "A Link". The ids stay different.
        for (int i = 0; i < c.items; ++i)
            links.append(ItemMenuDouble::item(QStringLiteral("k.%1").arg(i), QStringLiteral("%1 Link").arg(QChar(u'A' + i % 26)), "link", true, false));
        menus().setItems("probe", QString(), links);
        stack_.reset();
        delete root_.data();
        auto* screen = showRoot<BVXML>(BVXML::rootScreen("Probe", "probe"));
        ASSERT_EQ(loadedTop<BVXML>(), screen);
        const QList<TableViewCell*> cells = tableOf(screen)->visibleCells();
        // Without this check an empty table would pass, as the loop below would have nothing to
        // compare.
        ASSERT_FALSE(cells.isEmpty());
        for (TableViewCell* cell : cells)
            EXPECT_EQ(cell->accessoryType() == TableViewCell::AccessoryType::DisclosureIndicator, c.disclosure) << c.items;
    }

    // Texts on the first page: menu style, each row as tall as its text.
    stack_.reset();
    delete root_.data();
    auto* root = showRoot<BVXML>(BVXML::rootScreen("Podcasts", "podcast"));
    ASSERT_EQ(loadedTop<BVXML>(), root);
    tapRow(root, rowOf(root, "name", "Show Notes"));
    BVXML* notes = loadedTop<BVXML>();
    ASSERT_TRUE(notes && notes->xmlList()->isMenuStyle());
    // The rows are looked up by id, and the height is asked of the screen itself, which works for
    // rows that are not in view too.
    const qreal tall = notes->tableViewHeightForRowAtIndexPath(tableOf(notes), rowOf(notes, "id", "7fa1.3.0"));
    const qreal shorter = notes->tableViewHeightForRowAtIndexPath(tableOf(notes), rowOf(notes, "id", "7fa1.3.1"));
    EXPECT_GT(tall, 60);
    EXPECT_LT(shorter, tall);
    auto* label = qobject_cast<Label*>(cellAt(notes, rowOf(notes, "id", "7fa1.3.0"))->viewWithTag(BVXML::kLabelTag));
    // Zero lines means no limit: the label wraps as often as its text needs, and the row height
    // has to follow.
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_GT(label->frame().height(), 42);

    // A text that comes after the first page is read on a screen of its own.
    List items;
    for (int i = 0; i < 120; ++i)
        items.append(ItemMenuDouble::item(QStringLiteral("k.%1").arg(i), QStringLiteral("Link %1").arg(i), "link", true, false));
    // The entry at position 110 lies beyond the first page. The style has been settled without it,
    // so the list keeps its ordinary rows and the text cannot be shown in full in its own row.
    items.replace(110, ItemMenuDouble::item("k.110", "A text to read on its own screen, long enough to wrap on a phone.", "text", false, false));
    menus().setItems("probe", QString(), items);
    stack_.reset();
    delete root_.data();
    auto* many = showRoot<BVXML>(BVXML::rootScreen("Probe", "probe"));
    ASSERT_EQ(loadedTop<BVXML>(), many);
    EXPECT_FALSE(many->xmlList()->isMenuStyle());
    tapRow(many, rowOf(many, "id", "k.110"));
    advance(NavigationController::kPushDuration);
    auto* text = qobject_cast<TextScreen*>(top());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "A text to read on its own screen, long enough to wrap on a phone.");
}

TEST_F(ItemScreensTest, AnAudioItemsImagePlaysItUnlessPartyModeBlocksPlaying)
{
    auto* root = showRoot<BVXML>(BVXML::rootScreen("Podcasts", "podcast"));
    ASSERT_EQ(loadedTop<BVXML>(), root);
    // Taken once and used again after the menus have been closed, since the list itself does not
    // change in between.
    const IndexPath night = rowOf(root, "name", "Night Radio");
    auto* image = qobject_cast<ZVImageControl*>(cellAt(root, night)->viewWithTag(BVXML::kImageTag));
    int first = int(playPosts().size());
    finger_->tap(image);
    settle();
    // The image sends the item's id alone. The "Play" entry checked further down holds the same
    // command, still split into words and parameters.
    EXPECT_EQ(commandsOf(postsFrom(first, 1)), (QList<QStringList>{{"podcast", "playlist", "load", "item_id:7fa1.1"}}));
    letStackSettle();

    // A tap on the row opens its context menu.
    tapRow(root, night);
    ASSERT_EQ(madeOf("BVContextMenu").size(), 1);
    const ScreenArguments menu = madeOf("BVContextMenu").at(0).arguments;
    EXPECT_EQ(madeOf("BVContextMenu").at(0).initialiser, "initGeneratedMenuWithTitle:andItemTitle:andMenu:");
    EXPECT_EQ(menu.itemTitle, "Night Radio");
    ASSERT_EQ(menu.entries.size(), 3);
    const Dict play = menu.entries.at(0).toDict();
    EXPECT_EQ(stringForKey(play, "text"), "Play");
    // The parameters are kept apart from the words here and are joined as "item_id:7fa1.1" when
    // the command is sent.
    EXPECT_EQ(play.value("actions").toDict().value("do"),
              Value(Dict{{"nextWindow", "nowPlaying"}, {"cmd", List{"podcast", "playlist", "load"}}, {"params", Dict{{"item_id", "7fa1.1"}}}}));
    EXPECT_EQ(stringForKey(menu.entries.at(2).toDict(), "menuIconID"), "add");
    letStackSettle();
    // The recorded menu still covers the list. It has to go before the row can be tapped again.
    stack_->popToRootViewControllerAnimated(false);
    settle();

    // Under the play block the image opens the menu, which offers no play.
    partyMode(true);
    first = int(playPosts().size());
    finger_->tap(qobject_cast<ZVImageControl*>(cellAt(root, night)->viewWithTag(BVXML::kImageTag)));
    settle();
    ASSERT_EQ(madeOf("BVContextMenu").size(), 2);
    const List blocked = madeOf("BVContextMenu").at(1).arguments.entries;
    // One entry fewer than before: the play entry is left out, not shown as disabled, so the entry
    // that followed it moves up to the first place.
    ASSERT_EQ(blocked.size(), 2);
    EXPECT_EQ(stringForKey(blocked.at(0).toDict(), "text"), "Play next");
    // That nothing is sent cannot be waited for as a condition. A short real wait gives a wrongly
    // sent command the time to arrive, and then the count must still be the old one.
    QTest::qWait(50);
    EXPECT_EQ(int(playPosts().size()), first);
}

TEST_F(ItemScreensTest, WithoutAPlayerAnItemsImageStillLeadsToNowPlayingAndItsMenuStillOpens)
{
    app_.addAppState(QStringLiteral("1"), QStringLiteral("autoNowPlaying"));
    auto* root = showRoot<BVXML>(BVXML::rootScreen("Podcasts", "podcast"));
    ASSERT_EQ(loadedTop<BVXML>(), root);
    // Taken away after the list has loaded, so that just the tap runs without a player.
    ZVPlayer::setCurrentPlayer(nullptr);
    const IndexPath night = rowOf(root, "name", "Night Radio");
    finger_->tap(qobject_cast<ZVImageControl*>(cellAt(root, night)->viewWithTag(BVXML::kImageTag)));
    settle();
    letStackSettle();
    EXPECT_EQ(stack_->topViewController(), screens_.nowPlaying.data());
    stack_->popToRootViewControllerAnimated(false);
    settle();

    tapRow(root, night);
    ASSERT_EQ(madeOf("BVContextMenu").size(), 1);
    EXPECT_EQ(madeOf("BVContextMenu").at(0).arguments.itemTitle, "Night Radio");
}

TEST_F(ItemScreensTest, WithoutAPlayerAPlaylistsRowTappedOnLoadStillLeadsToNowPlaying)
{
    app_.addAppState(QStringLiteral("1"), QStringLiteral("autoNowPlaying"));
    auto* root = showRoot<BVXML>(BVXML::rootScreen("Podcasts", "podcast"));
    ASSERT_EQ(loadedTop<BVXML>(), root);
    tapRow(root, rowOf(root, "name", "Morning Show"));
    BVXML* playlist = loadedTop<BVXML>();
    ASSERT_TRUE(playlist && playlist->offsetItem());
    // A precondition of the test: in the mode "add" a tap would take another path than the one
    // meant here.
    ASSERT_EQ(playlist->playMode(), "load");
    ZVPlayer::setCurrentPlayer(nullptr);
    // Only audio before it (the whole playlist from it); a playlist before it (the item alone).
    for (const char* name : {"Episode 2: Coffee", "Episode 3: Commute"}) {
        SCOPED_TRACE(name);
        tapRow(playlist, rowOf(playlist, "name", name));
        letStackSettle();
        EXPECT_EQ(stack_->topViewController(), screens_.nowPlaying.data());
        // Goes back to the playlist and not to the root, because the next turn taps another row of
        // the same screen.
        stack_->popToViewController(playlist, false);
        settle();
        ASSERT_EQ(stack_->topViewController(), playlist);
    }
}

TEST_F(ItemScreensTest, ASearchGoesOutAsTyped)
{
    // One text has spaces at both ends and quotes inside, the other is nothing but spaces. Neither
    // may be trimmed, and the second may not be taken for an empty search.
    for (const char* typed : {"  tides \"high\" ", "   "}) {
        SCOPED_TRACE(typed);
        stack_.reset();
        delete root_.data();
        auto* root = showRoot<BVXML>(BVXML::rootScreen("Podcasts", "podcast"));
        ASSERT_EQ(loadedTop<BVXML>(), root);
        const QString text = QString::fromUtf8(typed);
        typeIntoRow(root, rowOf(root, "name", "Search Podcasts"), BVXML::kFieldTag, text);
        BVXML* found = loadedTop<BVXML>();
        ASSERT_TRUE(found && found != root);
        EXPECT_EQ(found->title(), text + " - Search Podcasts");
        EXPECT_EQ(found->xmlList()->search(), text);
        // Several queries may have gone out for this menu, since each turn loads the root again.
        // The last one belongs to the search.
        const List query = menus().itemQueries("podcast").last();
        EXPECT_TRUE(words(query).contains("search:" + text)) << words(query).join(u'|').toStdString();
        // The id of the search row goes along with the text, which tells the server which of the
        // menu's searches is meant.
        EXPECT_TRUE(words(query).contains("item_id:7fa1.2"));
    }
}

TEST_F(ItemScreensTest, ASearchFieldShowsTheItemsTextWhateverNamesIt)
{
    struct Case {
        const char* what;
        Dict item;
        const char* placeholder;
    };
    // The items are written out as dictionaries because the cases differ in the key that holds the
    // text and in the type of its value. A number under "name" counts as no text and leaves the
    // placeholder empty.
    const QList<Case> cases{{"by name", Dict{{"id", "s.1"}, {"name", "Find Shows"}, {"type", "search"}}, "Find Shows"},
                            {"by title", Dict{{"id", "s.1"}, {"title", "Find Shows"}, {"type", "search"}}, "Find Shows"},
                            {"not a text", Dict{{"id", "s.1"}, {"name", 12}, {"type", "search"}}, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stack_.reset();
        delete root_.data();
        menus().setItems("probe", QString(), List{c.item, ItemMenuDouble::item("p.1", "Other", "link", true, false)});
        auto* root = showRoot<BVXML>(BVXML::rootScreen("Probe", "probe"));
        ASSERT_EQ(loadedTop<BVXML>(), root);
        // Looked up by the id, the one key with the same value in all three cases.
        TableViewCell* cell = cellAt(root, rowOf(root, "id", "s.1"));
        ASSERT_TRUE(cell);
        auto* field = qobject_cast<TextField*>(cell->viewWithTag(BVXML::kFieldTag));
        ASSERT_TRUE(field);
        EXPECT_FALSE(field->isHidden());
        EXPECT_EQ(field->placeholder(), QString::fromUtf8(c.placeholder));
    }
}

// --- Internet radio ----------------------------------------------------------------------------

TEST_F(ItemScreensTest, TheRadioTabListsProvidersBehindTheAddressRow)
{
    auto* screen = showRoot<BVRadios>(ScreenClasses::makeWithRootTitle("BVRadios", QString(), Value()));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "Internet Radio");
    // Waits for the first reply alone, since the rows are checked between the two replies. The
    // second query stays out until time is moved on below.
    ASSERT_TRUE(waitFor([&] { return screen->numentries() == 6; }));
    settle();
    EXPECT_EQ(tableOf(screen)->numberOfRowsInSection(0), 6);
    TableViewCell* url = cellAt(screen, IndexPath(0, 0));
    auto* field = qobject_cast<TextField*>(url->viewWithTag(BVRadios::kFieldTag));
    EXPECT_FALSE(field->isHidden());
    EXPECT_EQ(field->placeholder(), "Tune In URL");
    EXPECT_TRUE(url->viewWithTag(BVRadios::kLabelTag)->isHidden());
    TableViewCell* picks = cellAt(screen, IndexPath(0, 1));
    EXPECT_EQ(qobject_cast<Label*>(picks->viewWithTag(BVRadios::kLabelTag))->text(), "Staff Picks");
    EXPECT_EQ(picks->accessoryType(), TableViewCell::AccessoryType::DisclosureIndicator);
    advance(ZVRadios::kSecondQueryDelay);
    ASSERT_TRUE(waitFor([&] { return screen->numentries() == 8; }));
    settle();
    EXPECT_EQ(tableOf(screen)->numberOfRowsInSection(0), 8);

    // Our own icons for known providers; the others' icons come from the server.
    const auto iconOf = [&](int row) {
        TableViewCell* cell = tableOf(screen)->cellForRowAtIndexPath(IndexPath(0, row));
        return cell ? qobject_cast<ImageView*>(cell->viewWithTag(BVRadios::kIconTag))->image() : Image();
    };
    EXPECT_EQ(iconOf(1).name(), "picks.png");
    EXPECT_EQ(iconOf(3).name(), "radiolocal66.png");
    ASSERT_TRUE(waitFor([&] { return middle(iconOf(5)) == QColor(40, 120, 190); }));
    // The icon of "Staff Picks" is taken from the app, so no request to the server may ask for it.
    for (const RecordedRequest& r : double_.http().requests())
        EXPECT_FALSE(r.path.contains("Picks")) << r.path.constData();
    ui_test::savePng(window_.get(), QStringLiteral("radio-tab-with-address-row"));

    // A hold names no item: no context menu.
    holdRow(screen, IndexPath(0, 1));
    EXPECT_TRUE(madeOf("BVContextMenu").isEmpty());
}

TEST_F(ItemScreensTest, AProviderOpensItsMenuOrTheItemBrowser)
{
    auto* screen = showRoot<BVRadios>(new BVRadios());
    ASSERT_TRUE(radiosLoaded(screen));
    // A precondition: without context menus on the server the same tap would open the item
    // browser, as the last part of this test shows.
    ASSERT_TRUE(server_->canContextMenu());
    tapRow(screen, IndexPath(0, 1));
    ASSERT_EQ(madeOf("BVMenu").size(), 1);
    EXPECT_EQ(madeOf("BVMenu").at(0).arguments.command, Value(Dict{{"cmd", List{"picks", "items"}}, {"params", Dict{{"menu", "picks"}}}}));
    EXPECT_EQ(madeOf("BVMenu").at(0).arguments.sortOrder, 131072);
    EXPECT_EQ(madeOf("BVMenu").at(0).arguments.title, "Staff Picks");
    letStackSettle();
    stack_->popToRootViewControllerAnimated(false);
    settle();
    typeIntoRow(screen, IndexPath(0, 2), BVRadios::kFieldTag, "jazz");
    ASSERT_EQ(madeOf("BVMenu").size(), 2);
    // The typed text becomes a parameter beside the provider's own "menu", and it also leads the
    // title.
    EXPECT_EQ(madeOf("BVMenu").at(1).arguments.command,
              Value(Dict{{"cmd", List{"search", "items"}}, {"params", Dict{{"menu", "search"}, {"search", "jazz"}}}}));
    EXPECT_EQ(madeOf("BVMenu").at(1).arguments.title, "jazz - Search Radio");

    // Spotify goes to the item browser on servers before 7.6, compared by numbers.
    struct Case {
        const char* version;
        bool browser;
    };
    // 7.10 is the case that tells the two ways of comparing apart. As text it sorts before 7.6,
    // because 1 comes before 6, and would open the browser; by numbers 10 is greater than 6 and
    // the menu opens.
    for (const Case& c : {Case{"7.5.1", true}, Case{"7.6", false}, Case{"7.10", false}}) {
        // The version is changed by handing the server object a status message as if it had come
        // over its own channel. No new connection is needed, and the list on the screen stays.
        server_->updateServerCometCallback(Dict{{"channel", "/" + server_->clientId() + "/slim/serverstatus"},
                                                {"id", "1"},
                                                {"data", Dict{{"version", c.version}}}});
        ASSERT_EQ(server_->version(), c.version);
        stack_->popToRootViewControllerAnimated(false);
        settle();
        // The records add up over the turns, so each turn compares with the count it started from.
        const int menusBefore = int(madeOf("BVMenu").size());
        tapRow(screen, rowOf(screen, "cmd", "spotify"));
        advance(NavigationController::kPushDuration);
        auto* browser = topAs<BVXML>();
        EXPECT_EQ(browser != nullptr, c.browser) << c.version;
        EXPECT_EQ(int(madeOf("BVMenu").size()) - menusBefore, c.browser ? 0 : 1) << c.version;
        if (browser) {
            EXPECT_EQ(browser->cmd(), "spotify");
        }
    }

    // A server without context menus: every provider opens in the item browser.
    stack_.reset();
    delete root_.data();
    // The old screens are deleted before the connection is made anew, so no list from the earlier
    // server is left on show.
    reconnectWithVersion("7.3");
    ASSERT_FALSE(server_->canContextMenu());
    auto* old = showRoot<BVRadios>(new BVRadios());
    ASSERT_TRUE(radiosLoaded(old));
    tapRow(old, IndexPath(0, 1));
    BVXML* picks = loadedTop<BVXML>();
    ASSERT_TRUE(picks);
    EXPECT_EQ(picks->cmd(), "picks");
    EXPECT_EQ(picks->myList()->count(), 3);
}

TEST_F(ItemScreensTest, ATypedAddressOpensItsContextMenuAndNothingElseGoesOut)
{
    // The server plays the address: any text with a colon goes as typed (trimmed), any other behind "http://".
    struct Case {
        const char* typed;
        const char* address;
    };
    const QList<Case> cases{
        {"radio.example/live", "http://radio.example/live"},
        {"radio.example:8000/live", "radio.example:8000/live"},
        {"https://radio.example/live", "https://radio.example/live"},
        {"HTTP://radio.example/a\"b", "HTTP://radio.example/a\"b"},
        {"  radio.example/live  ", "http://radio.example/live"},
        {" mms://radio.example/live ", "mms://radio.example/live"},
        {"rtsp://radio.example:554/live", "rtsp://radio.example:554/live"},
        {"spotify:track:4uLU6hMCjMI75M1A2tKUQC", "spotify:track:4uLU6hMCjMI75M1A2tKUQC"},
        {"radio example/live", "http://radio example/live"},
        {"", "http://"},
        {"   ", "http://"},
    };
    auto* screen = showRoot<BVRadios>(new BVRadios());
    ASSERT_TRUE(radiosLoaded(screen));
    const int before = int(playPosts().size());
    for (const Case& c : cases) {
        // Inside this loop the name hides the fixture's menus(). The function can be called again
        // once the loop is over.
        const int menus = int(madeOf("BVContextMenu").size());
        typeIntoRow(screen, IndexPath(0, 0), BVRadios::kFieldTag, QString::fromUtf8(c.typed));
        ASSERT_EQ(int(madeOf("BVContextMenu").size()), menus + 1) << c.typed;
        const ScreenArguments a = madeOf("BVContextMenu").last().arguments;
        EXPECT_EQ(a.itemTitle, "Tune In URL");
        ASSERT_EQ(a.entries.size(), 4);
        EXPECT_EQ(a.entries.at(0).toDict().value("actions").toDict().value("do").toDict().value("cmd"),
                  Value(List{"playlist", "load", QString::fromUtf8(c.address), "fadeInSecs:1"}))
            << c.typed;
        letStackSettle();
        // The address row has to be on top again before the next text can be typed into it.
        stack_->popToRootViewControllerAnimated(false);
        settle();
    }
    // Opening eleven menus must not have sent a play command. The short wait lets a stray one
    // arrive before the count is compared.
    QTest::qWait(50);
    EXPECT_EQ(int(playPosts().size()), before) << commandsOf(playPosts().mid(before)).value(0).join(u' ').toStdString();

    // The address is one word of the command the menu sends.
    const List entries = madeOf("BVContextMenu").at(3).arguments.entries;
    // Hands the entry's action straight to the player, in place of a tap in the menu. The double's
    // record then shows that the quote neither split the address nor was changed on the way.
    ZVPlayer::currentPlayer()->requestCMD(entries.at(0).toDict().value("actions").toDict().value("do"));
    ASSERT_TRUE(waitFor([&] { return !menus().plays().isEmpty(); }));
    EXPECT_EQ(words(menus().plays().last().words), (QStringList{"playlist", "load", "HTTP://radio.example/a\"b", "fadeInSecs:1"}));
    ASSERT_TRUE(waitFor([&] { return ZVPlayer::currentPlayer()->mode() == "play"; }));

    // Under the play block: no "Play"; saving as a favourite asks for a title.
    partyMode(true);
    const List blocked = BVRadios::urlCommandForURL("http://radio.example/live");
    // Three entries, against four without the block: again the play entry is dropped and the
    // others keep their order.
    ASSERT_EQ(blocked.size(), 3);
    EXPECT_EQ(stringForKey(blocked.at(0).toDict(), "text"), "Play next");
    const Dict save = blocked.at(2).toDict();
    EXPECT_EQ(stringForKey(save, "text"), "Save to Favorites");
    // Saving does not send anything directly. The entry leads to a further one, where the typed
    // title takes the place of the marker in the parameters, next to the address.
    const Dict title = save.value("item_loop").toList().at(0).toDict();
    EXPECT_EQ(title.value("actions").toDict().value("do"),
              Value(Dict{{"cmd", List{"favorites", "add"}}, {"params", Dict{{"title", "__TAGGEDINPUT__"}, {"url", "http://radio.example/live"}}}}));
    EXPECT_EQ(stringForKey(title, "nextWindow"), "grandparent");
}

TEST_F(ItemScreensTest, ARadioListThatFailsShowsTheBanner)
{
    // Refused before the screen exists, so that its very first query fails.
    menus().refuse("radios");
    auto* screen = showRoot<BVRadios>(new BVRadios());
    ASSERT_TRUE(waitFor([&] { return screen->myList()->state() == ZVBaseList::Failed; }));
    settle();
    EXPECT_TRUE(screen->view()->viewWithTag(BVBase::kErrorBannerTag));
    // Not even the address row is shown when the list has failed, although it does not come from
    // the server.
    EXPECT_EQ(tableOf(screen)->numberOfRowsInSection(0), 0);
    // A failure has to end the running task just as a reply does, or the app would go on showing
    // itself as busy.
    EXPECT_FALSE(app_.isRunningTask(screen->myList()));
    ui_test::savePng(window_.get(), QStringLiteral("radio-tab-failed"));
}

// --- The music folder -----------------------------------------------------------------------

TEST_F(ItemScreensTest, TheMusicFolderOpensFolderByFolderAndPlaysAFolderFromTheTappedTrack)
{
    auto* root = showRoot<BVMusicFolder>(ScreenClasses::makeWithRootTitle("BVMusicFolder", QString(), Value()));
    ASSERT_TRUE(root);
    ASSERT_EQ(loadedTop<BVMusicFolder>(), root);
    EXPECT_EQ(root->title(), "Music Folder");
    EXPECT_FALSE(root->offsetItem());
    EXPECT_EQ(root->myList()->count(), int(folders().entries(MusicFolderDouble::kTop).size()));
    EXPECT_EQ(cellAt(root, rowOf(root, "filename", "Ada Quartz"))->accessoryType(), TableViewCell::AccessoryType::DisclosureIndicator);

    tapRow(root, rowOf(root, "filename", "The Sine Waves"));
    BVMusicFolder* sine = loadedTop<BVMusicFolder>();
    ASSERT_TRUE(sine && sine != root);
    // Ids are asked of the double by name, so the test does not depend on the numbers it hands
    // out.
    const int sineId = folders().idOf(MusicFolderDouble::kTop, "The Sine Waves");
    EXPECT_EQ(sine->criterion(), (Dict{{"folder_id", sineId}}));
    EXPECT_TRUE(sine->offsetItem());
    // The special row has a section to itself, which leaves three for the tracks. Section 2 is the
    // second of these, headed "25".
    EXPECT_EQ(sine->numberOfSectionsInTableView(tableOf(sine)), 4);
    EXPECT_EQ(sine->tableViewTitleForHeaderInSection(tableOf(sine), 2), "25");
    EXPECT_EQ(sine->navigationItem()->title(), "The Sine Waves");
    EXPECT_EQ(qobject_cast<Label*>(cellAt(sine, IndexPath(0, 0))->viewWithTag(BVBase::kSpecialLabelTag))->text(), "Play shuffled");
    TableViewCell* track = cellAt(sine, IndexPath(1, 3));
    EXPECT_FALSE(track->viewWithTag(BVMusicFolder::kCoverTag)->isHidden());
    EXPECT_EQ(track->accessoryType(), TableViewCell::AccessoryType::None);
    tableOf(sine)->scrollToRowAtIndexPath(IndexPath(0, 0), TableView::ScrollPosition::Top, false);
    settle();
    ui_test::savePng(window_.get(), QStringLiteral("music-folder-with-tracks"));

    // The fourth track in "load": the folder replaces the playlist and plays from there, in one POST.
    const int first = int(playPosts().size());
    tapRow(sine, IndexPath(1, 3));
    const QList<QList<List>> sent = postsFrom(first, 1);
    // One POST, unlike the item browser's playlist, which sends each command after the reply to
    // the one before. The commands stand in the order they have to run: the index makes sense just
    // after the load, and 3 is the fourth track counted from zero.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(commandsOf(sent), (QList<QStringList>{{"playlist", "clear"},
                                                    {"playlistcontrol", "cmd:load", "folder_id:" + QString::number(sineId)},
                                                    {"playlist", "index", "3"}}));
    // The title proves that the right track plays, and not just that the expected words were sent.
    ASSERT_TRUE(waitFor([&] { return stringForKey(ZVPlayer::currentPlayer()->currentTrack(), "title") == "Tone 140 Hz"; }));
    EXPECT_EQ(ZVPlayer::currentPlayer()->playlist_tracks(), 60);
}

TEST_F(ItemScreensTest, AFolderWithSubfoldersOffersNoPlayAllAndATrackOpensItsInformation)
{
    const int bjorn = folders().idOf(MusicFolderDouble::kTop, "Björn Sågtand");
    auto* screen = showRoot<BVMusicFolder>(new BVMusicFolder("Björn Sågtand", Dict{{"folder_id", bjorn}}, SortFlag::FileName));
    ASSERT_EQ(loadedTop<BVMusicFolder>(), screen);
    // A folder that also holds folders gets no special row, so its rows keep section 0, with the
    // folder's name as the heading.
    EXPECT_FALSE(screen->offsetItem());
    EXPECT_EQ(screen->tableViewTitleForHeaderInSection(tableOf(screen), 0), "Björn Sågtand");
    const int first = int(playPosts().size());
    tapRow(screen, rowOf(screen, "filename", "01 Sawtooth.flac"));
    ASSERT_EQ(madeOf("BVContextMenu").size(), 1);
    const Made info = madeOf("BVContextMenu").at(0);
    EXPECT_EQ(info.initialiser, "initWithTitle:andItemTitle:andCommand:andWindowFields:");
    const int sawtooth = folders().idOf(bjorn, "01 Sawtooth.flac");
    // The track's id is expected as text, while the folder and playlist ids in the criteria are
    // numbers.
    EXPECT_EQ(info.arguments.command,
              Value(Dict{{"cmd", List{"trackinfo", "items"}}, {"params", Dict{{"track_id", QString::number(sawtooth)}, {"menu", "nowhere"}}}}));
    QTest::qWait(50);
    EXPECT_EQ(int(playPosts().size()), first);

    // A playlist file opens its tracks.
    stack_.reset();
    delete root_.data();
    const int lists = folders().idOf(MusicFolderDouble::kTop, "Playlists");
    auto* playlists = showRoot<BVMusicFolder>(new BVMusicFolder("Playlists", Dict{{"folder_id", lists}}, SortFlag::FileName));
    ASSERT_EQ(loadedTop<BVMusicFolder>(), playlists);
    tapRow(playlists, rowOf(playlists, "filename", "Test Mix.m3u"));
    ASSERT_EQ(madeOf("BVPlaylistsTracks").size(), 1);
    const ScreenArguments opened = madeOf("BVPlaylistsTracks").at(0).arguments;
    EXPECT_EQ(opened.title, "Test Mix.m3u");
    EXPECT_EQ(opened.criterion, (Dict{{"playlist_id", folders().idOf(lists, "Test Mix.m3u")}}));
    // Opened unsorted, since the order of the tracks is part of what a playlist is.
    EXPECT_EQ(opened.sortOrder, SortFlag::Unsorted);
}

TEST_F(ItemScreensTest, AFolderOfOneFolderOpensItAndAFolderInsideItselfStops)
{
    const int orchestra = folders().idOf(MusicFolderDouble::kTop, "Orchestra Nominal");
    auto* screen = showRoot<BVMusicFolder>(new BVMusicFolder("Orchestra Nominal", Dict{{"folder_id", orchestra}}, SortFlag::FileName));
    // No tap is needed: the folder's single entry is a folder and opens by itself, so the screen
    // on top is already the inner one.
    BVMusicFolder* symphony = loadedTop<BVMusicFolder>();
    ASSERT_TRUE(symphony && symphony != screen);
    EXPECT_EQ(symphony->title(), "Symphony in A 440 (1998)");
    EXPECT_TRUE(screen->popout());

    // Given as text here and as a number in the item browser's test. Both forms have to work.
    app_.addAppState("1", "inhibitPushout");
    stack_.reset();
    delete root_.data();
    auto* kept = showRoot<BVMusicFolder>(new BVMusicFolder("Orchestra Nominal", Dict{{"folder_id", orchestra}}, SortFlag::FileName));
    ASSERT_EQ(loadedTop<BVMusicFolder>(), kept);
    advance(1);
    settle();
    EXPECT_EQ(depth(), 1);

    // A folder linked into itself.
    app_.addAppState("0", "inhibitPushout");
    stack_.reset();
    delete root_.data();
    const int loop = folders().addFolder(MusicFolderDouble::kTop, "Loop");
    // The folder's single entry is the folder itself. The depth stays 1 here, against 2 for the
    // item menu that holds itself, because this screen starts out inside the folder and meets its
    // own id at the first load.
    folders().addLink(loop, loop);
    showRoot<BVMusicFolder>(new BVMusicFolder("Loop", Dict{{"folder_id", loop}}, SortFlag::FileName));
    ASSERT_TRUE(loadedTop<BVMusicFolder>());
    for (int i = 0; i < 5; ++i) {
        advance(1);
        settle();
    }
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(logs_.filter("holds itself").size(), 1);
}

TEST_F(ItemScreensTest, FolderRowsByTheirCountAndNameLength)
{
    const int many = folders().addFolder(MusicFolderDouble::kTop, "Many");
    // Two digits with a leading zero, from "Folder 00" to "Folder 49", so the names sort in the
    // order of their numbers.
    for (int i = 0; i < 50; ++i)
        folders().addFolder(many, QStringLiteral("Folder %1").arg(i, 2, 10, QChar(u'0')));
    // The first turn has 50 entries, the second adds one track to the same folder and makes it 51.
    // That is the same limit for the arrows as in the item browser.
    for (const int extra : {0, 1}) {
        if (extra)
            folders().addTrack(many, "99 A track whose file name is far longer than a row can hold.mp3");
        stack_.reset();
        delete root_.data();
        auto* screen = showRoot<BVMusicFolder>(new BVMusicFolder("Many", Dict{{"folder_id", many}}, SortFlag::FileName));
        ASSERT_EQ(loadedTop<BVMusicFolder>(), screen);
        EXPECT_EQ(screen->myList()->count(), 50 + extra);
        TableViewCell* folder = cellAt(screen, rowOf(screen, "filename", "Folder 00"));
        EXPECT_EQ(folder->accessoryType() == TableViewCell::AccessoryType::DisclosureIndicator, extra == 0) << extra;
        auto* label = qobject_cast<Label*>(folder->viewWithTag(BVMusicFolder::kLabelTag));
        EXPECT_EQ(label->font().pointSize(), 19);
        if (extra) {
            // Found by its type, being the single track among the folders. Its long name gets the
            // smaller font, while the short folder names keep theirs in the same list.
            TableViewCell* track = cellAt(screen, rowOf(screen, "type", "track"));
            EXPECT_EQ(qobject_cast<Label*>(track->viewWithTag(BVMusicFolder::kLabelTag))->font().pointSize(), 15);
        }
    }
}

TEST_F(ItemScreensTest, AFolderThatIsGoneShowsNothingToPlay)
{
    // The id has to be read before the folder is removed, because it is looked up by the folder's
    // name.
    const int ada = folders().idOf(MusicFolderDouble::kTop, "Ada Quartz");
    folders().remove(ada);
    auto* screen = showRoot<BVMusicFolder>(new BVMusicFolder("Ada Quartz", Dict{{"folder_id", ada}}, SortFlag::FileName));
    // The list counts as loaded and not as failed: loadedTop() waits for the Kept state, and an
    // empty reply reaches it too. The log line is then the one sign that the folder held nothing.
    ASSERT_EQ(loadedTop<BVMusicFolder>(), screen);
    EXPECT_FALSE(screen->offsetItem());
    EXPECT_EQ(tableOf(screen)->numberOfRowsInSection(0), 0);
    EXPECT_EQ(logs_.filter("holds nothing").size(), 1);
}
