// The item cells in a table of a host screen, driven as a user would: what
// each kind works out of its item (states, accessory, image reference, row
// height, text lines), and the control cells' actions and the values they
// write back into the item.
#include "UiTestSupport.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "BVBaseDelegate.h"
#include "DictionaryZorvo.h"
#include "ImageView.h"
#include "ItemCellClasses.h"
#include "ItemCovers.h"
#include "Label.h"
#include "NPUIArtworkView.h"
#include "NPUISlider.h"
#include "SBCellControls.h"
#include "SBCellDual.h"
#include "SBCellImage.h"
#include "SBCellVar.h"
#include "Switch.h"
#include "TVHeaderCell.h"
#include "TableView.h"
#include "ZVImageControl.h"
#include "ZVTimeFormatter.h"
#include "ZVTimeInput.h"

using namespace ui_test;

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

// Every cover asked for, by address or by album id.
class RecordingCovers : public ItemCovers {
public:
    // Both lookups record their argument and then return a null image, so a test checks which
    // cover was asked for and no picture has to exist.
    QStringList addresses;
    QList<Value> albums;
    // Track id to album id, filled by a test. An unknown track gives an empty string, and the cell
    // then has to find its cover without an album.
    QHash<QString, QString> trackAlbums;
    QImage artworkWithID(const Value& albumId) override
    {
        albums.append(albumId);
        return QImage();
    }
    QImage artworkWithIDorURL(const QString& address, bool, bool, bool) override
    {
        addresses.append(address);
        return QImage();
    }
    QString album4Track(const QString& trackId) override { return trackAlbums.value(trackId); }
};

// A screen with one table of item cells of one kind, over a list of items.
class CellHost : public QObject,
                 public ItemCellHost,
                 public MenuListFields,
                 public TableViewDataSource,
                 public TableViewDelegate,
                 public BVDirectPlay {
public:
    // The host answers as data source and delegate at once, so the cells, the row heights and the
    // action callbacks draw on the same item list.
    explicit CellHost(Window* window)
    {
        table = new TableView(Rect(0, 20, 320, 440));
        table->setDataSource(this);
        table->setDelegate(this);
        window->addSubview(table);
    }
    // The table is a subview of the window and stays there after the host is gone. Without
    // clearing both pointers, a later layout would call into a destroyed object.
    ~CellHost() override
    {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }

    TableView* hostTableView() override { return table; }
    // A test can claim a row count through rows without building that many items. The table itself
    // takes its number of rows from items.size(), so the two may differ on purpose.
    int count() const override { return rows >= 0 ? rows : items.size(); }
    int minRowsForIndex() const override { return 51; }
    bool useTouchToPlay() const override { return touchToPlay; }
    QString style() const override { return slideshow ? S("slideshow") : S("non-slideshow"); }
    void selectRow(const IndexPath& path) override { selected.append(path); }
    // The request is recorded before the lookup, so asked also holds names the item has no action
    // for. A found action is returned as a deep copy: a cell may rewrite its params before
    // sending, and the item's own action must keep its original keys for the next use.
    Dict findAction(const QString& name, const Dict& item, const IndexPath& path) override
    {
        asked.append({name, path});
        const Dict action = dictionaryForKey(dictionaryForKey(item, S("actions")), name);
        return action.isNull() ? Dict::null() : action.deepCopy();
    }
    // The result is whatever the test put into sendResult; a negative one stands for a failed
    // command. The check on noNext makes any test fail whose control sends its action without that
    // flag.
    int doAction(const Dict& action, const Dict&, bool noNext) override
    {
        sent.append(action);
        EXPECT_TRUE(noNext);
        return sendResult;
    }
    void itemPlayWithIndexPath(const IndexPath& path, const QString& key) override { plays.append({path, key}); }
    void directPlayWithIndexPath(const IndexPath& path) override { directPlays.append(path); }

    Dict baseFields() const override { return base; }
    bool hasImages() const override { return images; }
    bool isError() const override { return error; }

    int tableViewNumberOfRowsInSection(TableView*, int) override { return items.size(); }
    // A cell left over from an earlier show() may come back here, and qobject_cast gives null when
    // there is none, which leads to a new one. Either way drawItem runs, so a cell has to reset
    // what its previous item left behind.
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* t, const IndexPath& path) override
    {
        auto* cell = qobject_cast<SBCellBase*>(t->dequeueReusableCellWithIdentifier(cellName));
        if (!cell)
            cell = ItemCellClasses::produceCell(cellName);
        cell->drawItem(items.at(path.row()).toDict(), this, this);
        return cell;
    }
    // The height is worked out from the class name and the item without a cell, so it has to agree
    // with what drawItem later lays out for the same item.
    qreal tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& path) override
    {
        return ItemCellClasses::cellHeightForItem(cellName, items.at(path.row()).toDict(), this, this);
    }
    // Layout runs first so that the rows have their cells. The result is null when the row's cell
    // is of another class than C, and most callers use it unchecked, so C must match the name
    // given to show().
    template <class C>
    C* cell(int row)
    {
        table->layoutIfNeeded();
        return qobject_cast<C*>(table->cellForRowAtIndexPath(IndexPath::indexPathForRow(row, 0)));
    }
    // The name and the items are set before reloadData because the data source callbacks read
    // both. Calling it again with the same name is how the tests check that a row is drawn afresh
    // from its item.
    void show(const QString& name, const List& list)
    {
        cellName = name;
        items = list;
        table->reloadData();
        table->layoutIfNeeded();
    }

    TableView* table;
    QString cellName = S("SBCellBase");
    List items;
    Dict base = Dict::null();
    bool images = false, error = false, touchToPlay = false, slideshow = false;
    // A negative value means that count() follows the items; 0 or more replaces it.
    int rows = -1;
    int sendResult = 0;
    QList<IndexPath> selected;
    QList<std::pair<QString, IndexPath>> asked;
    QList<Dict> sent;
    QList<std::pair<IndexPath, QString>> plays;
    QList<IndexPath> directPlays;
};

class ItemCellsTest : public UiTest {
protected:
    // The base class comes first because the host needs its window. The app delegate and the
    // covers are installed before the host exists, so no cell can be drawn without them.
    void SetUp() override
    {
        UiTest::SetUp();
        AppDelegate::install(&app_);
        ItemCovers::install(&covers_);
        host_ = std::make_unique<CellHost>(window_.get());
    }
    // The reverse order of SetUp: the host lets go of its table while the window is still there,
    // and the global pointers to app_ and covers_ are cleared before these members are destroyed.
    void TearDown() override
    {
        host_.reset();
        ItemCovers::install(nullptr);
        AppDelegate::install(nullptr);
        UiTest::TearDown();
    }
    AppDelegate app_;
    RecordingCovers covers_;
    std::unique_ptr<CellHost> host_;
};
}

TEST_F(ItemCellsTest, FurtherListsShowTheDisclosureIndicator)
{
    host_->show(S("SBCellBase"), List{Dict{{"text", "Go on"}, {"actions", Dict{{"go", Dict{{"cmd", List{"x"}}}}}}},
                                      Dict{{"text", "Go back"}, {"actions", Dict{{"go", Dict()}}}, {"nextWindow", "parent"}},
                                      Dict{{"text", "Empty loop"}, {"item_loop", List()}},
                                      Dict{{"text", "One loop"}, {"item_loop", List{Dict{{"text", "inner"}}}}},
                                      Dict{{"text", "Radio on"}, {"radio", 1}},
                                      Dict{{"text", "Radio off"}, {"radio", 0}}});
    using A = TableViewCell::AccessoryType;
    // In row order: a "go" action with a command leads on, one whose nextWindow is "parent" does
    // not, an empty loop has nothing to open, a loop with an item has, and radio 1 gives the
    // checkmark where radio 0 gives nothing.
    const A expected[] = {A::DisclosureIndicator, A::None, A::None, A::DisclosureIndicator, A::Checkmark, A::None};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(host_->cell<SBCellBase>(row)->accessoryType(), expected[row]) << row;
    // An item_loop without entries counts as no loop at all, so code that reads loopItem can rely
    // on hasLoop.
    EXPECT_FALSE(host_->cell<SBCellBase>(2)->flags().hasLoop);
    SBCellBase* loop = host_->cell<SBCellBase>(3);
    EXPECT_TRUE(loop->flags().hasLoop);
    EXPECT_EQ(stringForKey(loop->elements().loopItem, S("text")), S("inner"));
}

TEST_F(ItemCellsTest, ASectionIndexFromFiftyOneRowsHidesTheIndicator)
{
    const List items{Dict{{"text", "Albums"}, {"isANode", 1}}};
    // One row below the limit from minRowsForIndex() and then exactly on it: 50 keeps the
    // indicator, 51 sets hasIndex and drops it. The table holds a single row both times; what
    // changes is the answer of count().
    host_->rows = 50;
    host_->show(S("SBCellBase"), items);
    EXPECT_EQ(host_->cell<SBCellBase>(0)->accessoryType(), TableViewCell::AccessoryType::DisclosureIndicator);
    host_->rows = 51;
    host_->show(S("SBCellBase"), items);
    EXPECT_TRUE(host_->cell<SBCellBase>(0)->flags().hasIndex);
    EXPECT_EQ(host_->cell<SBCellBase>(0)->accessoryType(), TableViewCell::AccessoryType::None);
}

TEST_F(ItemCellsTest, PlaylistPositionLabel)
{
    host_->touchToPlay = true;
    // The first two texts already begin with the position, with and without a dot, so no label may
    // repeat it. The last two lack it and need the label.
    host_->show(S("SBCellBase"), List{Dict{{"text", "12. Song"}, {"playlistIndex", 12}}, Dict{{"text", "12 Song"}, {"playlistIndex", 12}},
                                      Dict{{"text", "Song"}, {"playlistIndex", 12}}, Dict{{"text", "Song"}, {"playlistIndex", 123}}});
    EXPECT_EQ(host_->cell<SBCellBase>(0)->accessoryView(), nullptr);
    EXPECT_EQ(host_->cell<SBCellBase>(1)->accessoryView(), nullptr);
    auto* label = qobject_cast<Label*>(host_->cell<SBCellBase>(2)->accessoryView());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), S("12"));
    // The spoken text gets the position with a dot in front although the visible text has none, so
    // it sounds the same as a row whose text carries its number.
    EXPECT_EQ(host_->cell<SBCellBase>(2)->accessibilityLabel(), S("12. Song"));
    // The label shows the last two digits: 123 becomes "23".
    EXPECT_EQ(qobject_cast<Label*>(host_->cell<SBCellBase>(3)->accessoryView())->text(), S("23"));
}

TEST_F(ItemCellsTest, AnItemWithoutTextIsSpokenAsTheStringTablesWordForEmpty)
{
    host_->touchToPlay = true;
    // Empty text, no text key at all, and no text but a position. The third shows that the
    // position is spoken in front of the word for empty, and also stands alone when there is no
    // such word.
    const List items{Dict{{"text", ""}}, Dict{{"icon", "x.png"}}, Dict{{"playlistIndex", 3}}};
    const struct {
        Dict strings;
        QStringList spoken;
    } cases[] = {
        {Dict(), {S(""), S(""), S("3. ")}},  // no word in the table: nothing
        {Dict{{"EMPTY", "Empty"}}, {S("Empty"), S("Empty"), S("3. Empty")}},
    };
    for (const auto& c : cases) {
        // The case without the word has to come first, since app_ is shared by the whole loop and
        // the second case adds "EMPTY" to it.
        app_.addGlobalDict(c.strings);
        host_->show(S("SBCellBase"), items);
        QStringList spoken;
        for (int row = 0; row < items.size(); ++row)
            spoken << host_->cell<SBCellBase>(row)->accessibilityLabel();
        EXPECT_EQ(spoken, c.spoken);
    }
}

TEST_F(ItemCellsTest, IconReferencesAreAddressesOrIds)
{
    host_->images = true;
    // Each row takes another way to its cover: a path is used with its blanks trimmed, an id of
    // digits becomes /music/<id>/cover.png, digits with a slash stay an address, an album_id in
    // params wins over the icon-id, and a track id with a known album asks for that album.
    host_->show(S("SBCellImage"), List{Dict{{"text", "Path"}, {"icon", " /plugins/x/icon.png "}},
                                       Dict{{"text", "Digits"}, {"icon-id", "4711"}},
                                       Dict{{"text", "Digits with a slash"}, {"icon", "12/34"}},
                                       Dict{{"text", "Album"}, {"icon-id", 7}, {"params", Dict{{"album_id", 99}}}},
                                       Dict{{"text", "Track"}, {"icon-id", "555"}}});
    // The album of track 555 becomes known after the first drawing, so the rows must be drawn
    // again. From then on the row asks for album "31", whereas 4711 has no entry and goes by its
    // address.
    covers_.trackAlbums.insert(S("555"), S("31"));
    host_->table->reloadData();
    host_->table->layoutIfNeeded();
    EXPECT_TRUE(covers_.addresses.contains(S("/plugins/x/icon.png")));
    EXPECT_TRUE(covers_.addresses.contains(S("/music/4711/cover.png")));
    EXPECT_TRUE(covers_.addresses.contains(S("12/34")));
    // The type of an id is kept: 99 was a number in the item and is asked for as one, while the
    // album looked up for the track is a string.
    EXPECT_TRUE(covers_.albums.contains(Value(99)));
    EXPECT_TRUE(covers_.albums.contains(Value("31")));
    EXPECT_EQ(host_->cell<SBCellBase>(1)->currentArtworkString(), Value("/music/4711/cover.png"));
}

TEST_F(ItemCellsTest, PlainTextFitsOneLargeLineOrTwoSmallOnes)
{
    host_->show(S("SBCellBase"), List{Dict{{"text", "Short"}},
                                      Dict{{"text", "A rather long title that wraps over the width of the row twice"}}});
    // A text that fits the width gets one line at 19 points. One that does not is set smaller, at
    // 13 points, and may then use two lines.
    EXPECT_EQ(host_->cell<SBCellBase>(0)->textLabel()->font(), Font::boldSystemFontOfSize(19));
    EXPECT_EQ(host_->cell<SBCellBase>(0)->textLabel()->numberOfLines(), 1);
    EXPECT_EQ(host_->cell<SBCellBase>(1)->textLabel()->font(), Font::boldSystemFontOfSize(13));
    EXPECT_EQ(host_->cell<SBCellBase>(1)->textLabel()->numberOfLines(), 2);
}

TEST_F(ItemCellsTest, ImageRowWithoutIconHidesTheArtwork)
{
    host_->images = true;
    host_->show(S("SBCellImage"), List{Dict{{"text", "No icon\nsecond\nthird\nfourth"}}, Dict{{"text", "Icon"}, {"icon", "/x.png"}}});
    SBCellImage* plain = host_->cell<SBCellImage>(0);
    EXPECT_TRUE(plain->artwork()->isHidden());
    // Without an icon the text starts at the plain margin of 11. With one it moves right by the 75
    // of the artwork column, to 86. The four lines of the text all survive the split at the line
    // breaks.
    EXPECT_EQ(plain->textView()->frame().x(), 11);
    EXPECT_EQ(plain->textView()->textLines().size(), 4);
    SBCellImage* icon = host_->cell<SBCellImage>(1);
    EXPECT_FALSE(icon->artwork()->isHidden());
    EXPECT_EQ(icon->textView()->frame().x(), 75 + 11);
    savePng(window_.get(), S("image-cells"));
}

TEST_F(ItemCellsTest, TappingTheArtworkPlaysUnlessPartyModeBlocks)
{
    host_->images = true;
    host_->show(S("SBCellImage"), List{Dict{{"text", "Icon"}, {"icon", "/x.png"}}});
    SBCellImage* cell = host_->cell<SBCellImage>(0);
    finger_->tap(cell->artwork());
    ASSERT_EQ(host_->plays.size(), 1);
    EXPECT_EQ(host_->plays.first().second, S("play"));
    EXPECT_EQ(host_->plays.first().first, IndexPath::indexPathForRow(0, 0));

    // The cell is not redrawn after these two states change, so the tap itself has to look them
    // up. With party mode on and kids mode off, the tap on the artwork falls back to selecting the
    // row: plays stays at one entry and selected gets its first.
    app_.addAppState(Value("1"), AppStateKey::partyModeEnabled);
    app_.addAppState(Value("0"), AppStateKey::partyModeKidsMode);
    finger_->tap(cell->artwork());
    EXPECT_EQ(host_->plays.size(), 1);
    EXPECT_EQ(host_->selected, QList<IndexPath>{IndexPath::indexPathForRow(0, 0)});
}

TEST_F(ItemCellsTest, VariableRowsFollowTheirTextOrBigArtwork)
{
    const QString longText = QString(S("A long text of words. ")).repeated(40);
    // The key is accepted in both spellings, "textarea" and "TextArea", and both are read by the
    // height calculation as well as by the cell.
    const Dict shortArea{{"textarea", "Short"}};
    const Dict longArea{{"TextArea", longText}};
    const Dict slide{{"icon", "/big.jpg"}, {"showBigArtwork", 1}};
    // One short line gives a row of 46. A long text gives its wrapped height at a width of 300
    // plus 10, and the big artwork gives 300 plus 10. The host has no images at this point, so the
    // slide's height does not depend on hasImages().
    EXPECT_EQ(SBCellVar::cellHeightForItem(shortArea, host_.get(), host_.get()), 46);
    const qreal h = SBCellBase::wrappedHeight(Font::systemFontOfSize(15), longText, 300, 1999);
    EXPECT_EQ(SBCellVar::cellHeightForItem(longArea, host_.get(), host_.get()), h + 10);
    EXPECT_EQ(SBCellVar::cellHeightForItem(slide, host_.get(), host_.get()), 310);
    host_->images = true;
    host_->show(S("SBCellVar"), List{slide, longArea});
    SBCellVar* big = host_->cell<SBCellVar>(0);
    // The square of 300 leaves a margin of 10 on both sides of the 320 wide row. The artwork takes
    // the place of the text, which is therefore hidden.
    EXPECT_EQ(big->artwork()->frame(), Rect(10, 10, 300, 300));
    EXPECT_TRUE(big->textView()->isHidden());
    EXPECT_EQ(host_->cell<SBCellVar>(1)->text(), longText);
    EXPECT_TRUE(host_->cell<SBCellVar>(1)->artwork()->isHidden());
}

TEST_F(ItemCellsTest, HoldingTheBigArtworkPlaysItsRowAndATapSelectsIt)
{
    host_->images = true;
    const Dict slide{{"icon", "/big.jpg"}, {"showBigArtwork", 1}, {"text", "Caption"}};
    // The slide is put in the second row on purpose: a path that was never worked out and happened
    // to be row 0 would not pass.
    host_->show(S("SBCellVar"), List{Dict{{"text", "Above"}}, slide});
    NPUIArtworkView* artwork = host_->cell<SBCellVar>(1)->artwork();
    EXPECT_EQ(artwork->rect(), Rect(0, 10, 300, 300));
    const IndexPath row = IndexPath::indexPathForRow(1, 0);

    // The clock advances by the full hold delay while the finger is down, so the hold has fired by
    // the time of the release. That release must not count as a tap as well, or one gesture would
    // both play the row and select it.
    finger_->press(artwork, artwork->bounds().center());
    advance(NPUIArtworkView::kHoldDelay);
    finger_->release();
    EXPECT_EQ(host_->directPlays, QList<IndexPath>{row});
    EXPECT_TRUE(host_->selected.isEmpty());  // no tap follows the hold

    finger_->tap(artwork);
    EXPECT_EQ(host_->selected, QList<IndexPath>{row});
    EXPECT_EQ(host_->directPlays.size(), 1);
}

TEST_F(ItemCellsTest, ChoiceShowsTheSelectedValueWithinTheChoices)
{
    // selectedIndex counts from 1 and the result from 0, so "3" as a string gives 2. A negative
    // number and a text that is no number both end at 0, which keeps the index usable for a list.
    EXPECT_EQ(SBCellSelection::choiceIndex(Dict{{"selectedIndex", "3"}}), 2);
    EXPECT_EQ(SBCellSelection::choiceIndex(Dict{{"selectedIndex", -4}}), 0);
    EXPECT_EQ(SBCellSelection::choiceIndex(Dict{{"selectedIndex", "x"}}), 0);
    // The upper end is checked against the choices: selectedIndex 3 gives index 2, past the two
    // strings, and the row shows the first one, "Off". selectedIndex 2 gives index 1, which is
    // "On".
    host_->show(S("SBCellSelection"), List{Dict{{"text", "Repeat"}, {"selectedIndex", 3}, {"choiceStrings", List{"Off", "On"}}},
                                           Dict{{"text", "Repeat"}, {"selectedIndex", 2}, {"choiceStrings", List{"Off", "On"}}}});
    EXPECT_EQ(host_->cell<SBCellSelection>(0)->detailTextLabel()->text(), S("Off"));
    EXPECT_EQ(host_->cell<SBCellSelection>(1)->detailTextLabel()->text(), S("On"));
    EXPECT_EQ(host_->cell<SBCellSelection>(1)->accessibilityLabel(), S("Repeat. On"));
}

TEST_F(ItemCellsTest, TwoLineRowDropsAnOldDetailText)
{
    host_->show(S("SBCellDual"), List{Dict{{"text", "Title\nDetail"}}});
    EXPECT_EQ(host_->cell<SBCellDual>(0)->detailTextLabel()->text(), S("Detail"));
    // The second list has the same kind of cell, so the row may get the cell that showed "Detail"
    // before. A text without a line break must clear the second label and not just leave it alone.
    host_->show(S("SBCellDual"), List{Dict{{"text", "Only a title"}}});
    EXPECT_EQ(host_->cell<SBCellDual>(0)->textLabel()->text(), S("Only a title"));
    EXPECT_EQ(host_->cell<SBCellDual>(0)->detailTextLabel()->text(), QString());
}

TEST_F(ItemCellsTest, AlbumWithoutYearSpeaksWithoutFrom)
{
    // The year "0" arrives as a string and means that none is known, so the spoken label ends
    // after the artist. The number 1976 adds its "from" part.
    host_->show(S("AVCellList"), List{Dict{{"id", 5}, {"album", "Blue"}, {"artist", "Joni"}, {"year", "0"}},
                                      Dict{{"id", 6}, {"album", "Hejira"}, {"artist", "Joni"}, {"year", 1976}}});
    EXPECT_EQ(host_->cell<AVCellList>(0)->accessibilityLabel(), S("Blue, by Joni"));
    EXPECT_EQ(host_->cell<AVCellList>(1)->accessibilityLabel(), S("Hejira, by Joni, from 1976"));
    EXPECT_TRUE(covers_.albums.contains(Value(5)));
}

TEST_F(ItemCellsTest, SwitchSendsItsActionAndKeepsTheState)
{
    // The item is const here, yet its checkbox reads 1 after the tap: a Dict shares its contents
    // with its copies, so what the cell writes into its copy arrives in this one. The tests of the
    // other controls rely on the same sharing.
    const Dict item{{"text", "Shuffle"},
                    {"checkbox", 0},
                    {"actions", Dict{{"on", Dict{{"cmd", List{"playlist", "shuffle", 1}}}}, {"off", Dict{{"cmd", List{"playlist", "shuffle", 0}}}}}}};
    host_->show(S("SBCellSwitch"), List{item});
    SBCellSwitch* cell = host_->cell<SBCellSwitch>(0);
    EXPECT_FALSE(cell->theSwitch()->isOn());
    finger_->tap(cell->theSwitch());
    ASSERT_EQ(host_->sent.size(), 1);
    // The action is chosen by the new state of the switch, not the old one: going from 0 to 1
    // sends "on".
    EXPECT_EQ(host_->sent.first().value(S("cmd")), Value(List{"playlist", "shuffle", 1}));
    EXPECT_EQ(host_->asked.first().second, IndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(item.value(S("checkbox")), Value(1));
    // Drawing the row again from the item is the real proof of the write-back. Had just the
    // control changed, the switch would jump back to off here.
    host_->show(S("SBCellSwitch"), List{item});
    EXPECT_TRUE(host_->cell<SBCellSwitch>(0)->theSwitch()->isOn());
}

TEST_F(ItemCellsTest, SwitchWhoseCommandFailsIsPutBack)
{
    Dict item{{"text", "Shuffle"}, {"checkbox", 0}, {"actions", Dict{{"on", Dict{{"cmd", List{"playlist", "shuffle", 1}}}}}}};
    host_->sendResult = -1;
    host_->show(S("SBCellSwitch"), List{item});
    SBCellSwitch* cell = host_->cell<SBCellSwitch>(0);
    finger_->tap(cell->theSwitch());
    // Some time passes before the check, so that a switch put back after the tap has ended is seen
    // in its final state.
    advance(1);
    EXPECT_FALSE(cell->theSwitch()->isOn());
    EXPECT_EQ(item.value(S("checkbox")), Value(0));
    // No "off" action at all: nothing sent, the switch goes back too.
    host_->sendResult = 0;
    // Starting from on makes the tap ask for "off", which this item lacks. sendResult is 0 again,
    // so the missing action is the one reason left for the switch to go back.
    item.insert(S("checkbox"), 1);
    host_->show(S("SBCellSwitch"), List{item});
    finger_->tap(host_->cell<SBCellSwitch>(0)->theSwitch());
    advance(1);
    EXPECT_TRUE(host_->cell<SBCellSwitch>(0)->theSwitch()->isOn());
    EXPECT_EQ(item.value(S("checkbox")), Value(1));
}

TEST_F(ItemCellsTest, SliderSendsTheWholeValueUnderItsTag)
{
    const Dict item{{"text", "Bass"}, {"slider", 1}, {"min", -10}, {"max", 10},
                    {"actions", Dict{{"do", Dict{{"cmd", List{"mixer", "bass"}}, {"params", Dict{{"valtag", "value"}}}}}}}};
    host_->show(S("SBCellSlider"), List{item});
    SBCellSlider* cell = host_->cell<SBCellSlider>(0);
    // The item has no "initial", so the slider starts at its minimum. It is 22 high and centred in
    // the row of 89, which puts it at 33.5.
    EXPECT_EQ(cell->slider()->value(), -10.f);
    EXPECT_EQ(cell->slider()->frame().y(), (89 - 22) / 2.0);
    // Setting the value sends nothing by itself; doSliderChange does the sending and the
    // write-back.
    cell->slider()->setValue(3.7f);
    cell->doSliderChange();
    ASSERT_EQ(host_->sent.size(), 1);
    // "valtag" names the parameter that carries the value and is itself not sent: {"valtag":
    // "value"} becomes {"value": 3}. The fraction is cut off, as rounding 3.7 would give 4, while
    // the item keeps the unrounded position for the next drawing.
    EXPECT_EQ(host_->sent.first().value(S("params")), Value(Dict{{"value", 3}}));
    EXPECT_NEAR(item.value(S("initial")).toDouble(), 3.7, 1e-5);
    // The item's own action keeps its "valtag".
    EXPECT_EQ(stringForKey(dictionaryForKey(dictionaryForKey(dictionaryForKey(item, S("actions")), S("do")), S("params")), S("valtag")), S("value"));
}

TEST_F(ItemCellsTest, DraggingTheSliderSendsNothingUntilLifted)
{
    const Dict item{{"text", "Volume"}, {"slider", 1}, {"min", 0}, {"max", 100}, {"initial", 20},
                    {"actions", Dict{{"do", Dict{{"cmd", List{"mixer", "volume"}}, {"params", Dict{{"valtag", "value"}}}}}}}};
    host_->show(S("SBCellSlider"), List{item});
    SBCellSlider* cell = host_->cell<SBCellSlider>(0);
    // The press has to land on the thumb, and where that is depends on the value, here 20 of 100.
    // So the point is computed from the slider's own geometry.
    const Rect thumb = cell->slider()->thumbRectForBounds(cell->slider()->bounds(), cell->slider()->bounds(), cell->slider()->value());
    finger_->press(cell->slider(), thumb.center());
    finger_->moveTo(cell->slider(), thumb.center() + Point(60, 0));
    // The value changes all through the drag, but a command for every step would flood the
    // receiver. Lifting the finger sends a single one with the final value.
    EXPECT_TRUE(host_->sent.isEmpty());
    finger_->release(cell->slider(), thumb.center() + Point(60, 0));
    EXPECT_EQ(host_->sent.size(), 1);
}

TEST_F(ItemCellsTest, LoopSliderAndMinAboveMax)
{
    // Here the slider's settings are in the loop's item, and the row around it has just the text.
    // The limits are given the wrong way round, 10 to -10, and must be swapped before the slider
    // uses them.
    const Dict inner{{"slider", 1}, {"min", 10}, {"max", -10}, {"initial", 2},
                     {"actions", Dict{{"do", Dict{{"cmd", List{"mixer", "treble"}}, {"params", Dict{{"valtag", "value"}}}}}}}};
    host_->show(S("SBCellSlider"), List{Dict{{"text", "Treble"}, {"item_loop", List{inner}}}});
    SBCellSlider* cell = host_->cell<SBCellSlider>(0);
    EXPECT_TRUE(cell->hasSlider());
    // The slider shares the row with a text and so moves to the lower half: 44.5 plus 4 is 48.5.
    EXPECT_EQ(cell->slider()->frame().y(), 89 / 2.0 + 4);
    EXPECT_EQ(cell->slider()->minimumValue(), -10.f);
    EXPECT_EQ(cell->slider()->maximumValue(), 10.f);
    EXPECT_EQ(cell->slider()->value(), 2.f);
    // A value other than the starting one, so that the write-back into the loop's item shows.
    cell->slider()->setValue(-6.5f);
    cell->doSliderChange();
    ASSERT_EQ(host_->asked.size(), 1);
    // The action belongs to the loop's item, which has no row of its own in the table, so it is
    // looked up with an invalid path.
    EXPECT_FALSE(host_->asked.first().second.isValid());
    EXPECT_NEAR(inner.value(S("initial")).toDouble(), -6.5, 1e-5);
}

TEST_F(ItemCellsTest, TimeInputShowsAndStoresSeconds)
{
    const Dict input{{"initialText", 3600}, {"inputStyle", "time"}};
    host_->show(S("SBCellInput"), List{Dict{{"text", "Alarm"}, {"input", input}}});
    SBCellInput* cell = host_->cell<SBCellInput>(0);
    EXPECT_TRUE(cell->textField()->isTimePicker());
    EXPECT_EQ(cell->textField()->text(), ZVTimeFormatter::stringFromSeconds(3600));
    // The field holds formatted time, the item holds seconds. 7200 plus 300 is formatted into the
    // field, and ending the edit parses it back and stores the number 7500, not the text.
    cell->textField()->setText(ZVTimeFormatter::stringFromSeconds(7200 + 300));
    cell->textFieldDidEndEditing(cell->textField());
    EXPECT_EQ(input.value(S("initialText")), Value(7500));
}

TEST_F(ItemCellsTest, KeyboardKindsOfTheInput)
{
    // The two keys work independently: _kbType picks the keyboard and the hidden entry,
    // _inputStyle picks the placeholder. The second row mixes "email" with "ip" to show that
    // neither overrides the other.
    host_->show(S("SBCellInput"), List{Dict{{"text", "Password"}, {"input", Dict{{"_kbType", "password"}}}},
                                       Dict{{"text", "Mail"}, {"input", Dict{{"_kbType", "email"}, {"_inputStyle", "ip"}}}}});
    EXPECT_TRUE(host_->cell<SBCellInput>(0)->textField()->isSecureTextEntry());
    EXPECT_EQ(host_->cell<SBCellInput>(0)->textField()->placeholder(), S("..."));
    EXPECT_EQ(host_->cell<SBCellInput>(1)->textField()->keyboardType(), TextField::KeyboardType::EmailAddress);
    EXPECT_FALSE(host_->cell<SBCellInput>(1)->textField()->isSecureTextEntry());
    EXPECT_EQ(host_->cell<SBCellInput>(1)->textField()->placeholder(), S("00.00.00.00"));
}

TEST_F(ItemCellsTest, HeaderViewsOutOfTheirTableAreReusedAndTheirDelegateToldOnce)
{
    // Declared before the header that points to it, so it outlives that header even if the test
    // ends early.
    struct Told : TVHeaderCellDelegate {
        int count = 0;
        void cellWillBeReused(TVHeaderCell*, const QString&) override { ++count; }
    } told;
    const QString id = QStringLiteral("header");
    View table(Rect(0, 0, 320, 400));
    auto* shown = new TVHeaderCell(Rect(0, 0, 320, 22), id);
    shown->setTag(1);
    table.addSubview(shown);
    // This header has no superview, so the test owns it, whereas the shown one belongs to the
    // table. Being outside the table is what makes it free for reuse.
    auto gone = std::make_unique<TVHeaderCell>(Rect(0, 22, 320, 22), id);
    gone->setTag(2);
    gone->setDelegate(&told);
    // A new header counts as used from its construction: it can be found by its tag but is not
    // handed out until reuseCellsWithIdentifier has released it.
    EXPECT_EQ(TVHeaderCell::dequeueReusableCellWithIdentifier(id), nullptr);
    EXPECT_EQ(TVHeaderCell::findHeaderWithCellIdentifier(id, 2), gone.get());

    // The second call finds the header already released and its delegate cleared, so the count
    // stays at 1. The one inside the table is untouched both times.
    TVHeaderCell::reuseCellsWithIdentifier(id, &table);
    TVHeaderCell::reuseCellsWithIdentifier(id, &table);
    EXPECT_EQ(told.count, 1);
    EXPECT_EQ(gone->delegate(), nullptr);
    EXPECT_EQ(TVHeaderCell::usedHeadersForCellIdentifier(id), (QList<TVHeaderCell*>{shown}));
    EXPECT_EQ(TVHeaderCell::findHeaderWithCellIdentifier(id, 2), nullptr);
    EXPECT_EQ(TVHeaderCell::dequeueReusableCellWithIdentifier(QStringLiteral("other")), nullptr);
    // Handing a header out removes it from the free ones, so the same request straight after gets
    // null and two owners never share one header.
    EXPECT_EQ(TVHeaderCell::dequeueReusableCellWithIdentifier(id), gone.get());
    EXPECT_EQ(TVHeaderCell::dequeueReusableCellWithIdentifier(id), nullptr);

    // A destroyed header leaves the pool.
    gone.reset();
    EXPECT_EQ(TVHeaderCell::usedHeadersForCellIdentifier(id), (QList<TVHeaderCell*>{shown}));
}
