// The search bar: what its delegate hears as a user types, clears, searches,
// cancels and picks a scope, and the bar as a screen's title view in a
// navigation bar.
#include "UiTestSupport.h"

#include "Button.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "SearchBar.h"
#include "TextField.h"

#include <QLineEdit>
#include <QTest>

using namespace ui_test;

namespace {
// Writes every call into one log, so that order and number are checked together. Two switches let
// a test decide how the delegate behaves: whether editing may begin, and whether a search gives up
// the keyboard.
class SearchWatcher : public QObject, public SearchBarDelegate {
public:
    QStringList log;
    bool allowBegin = true;
    bool searchLetsGo = false;
    bool searchBarShouldBeginEditing(SearchBar*) override
    {
        log << QStringLiteral("should begin");
        return allowBegin;
    }
    void searchBarTextDidBeginEditing(SearchBar*) override { log << QStringLiteral("did begin"); }
    void searchBarTextDidEndEditing(SearchBar*) override { log << QStringLiteral("did end"); }
    void searchBarTextDidChange(SearchBar*, const QString& text) override { log << QStringLiteral("change '%1'").arg(text); }
    void searchBarSearchButtonClicked(SearchBar* bar) override
    {
        log << QStringLiteral("search '%1'").arg(bar->text());
        // The bar does not stop editing on its own when the search key is pressed; a delegate that
        // wants the keyboard gone has to ask for it, from within the callback.
        if (searchLetsGo)
            bar->resignFirstResponder();
    }
    void searchBarCancelButtonClicked(SearchBar*) override { log << QStringLiteral("cancel"); }
    void searchBarSelectedScopeButtonIndexDidChange(SearchBar*, int index) override { log << QStringLiteral("scope %1").arg(index); }
};

class SearchBarTest : public UiTest {
protected:
    // Puts a bar into the window with the watcher attached and lets the layout settle, so that its
    // field and buttons have their frames before a finger taps them.
    SearchBar* addBar(const Rect& frame = Rect(0, 20, 320, SearchBar::kRowHeight))
    {
        auto* bar = new SearchBar(frame);
        window_->addSubview(bar);
        bar->setDelegate(&watcher_);
        settle();
        return bar;
    }
    SearchWatcher watcher_;
};
}

TEST_F(SearchBarTest, TypingTellsEveryChangeAndTheSearchKeyKeepsTheKeyboard)
{
    SearchBar* bar = addBar();
    bar->setText(QStringLiteral("set by the screen"));
    EXPECT_TRUE(watcher_.log.isEmpty());  // only the user's own changes are told
    // Emptied again so that the first key typed gives exactly 'a'.
    bar->setText(QString());

    // When the delegate refuses, the tap gets as far as the question and no further: "should
    // begin" is logged without a "did begin" after it.
    watcher_.allowBegin = false;
    finger_->tap(bar->textField());
    EXPECT_FALSE(bar->isEditing());
    watcher_.allowBegin = true;
    finger_->tap(bar->textField());
    ASSERT_TRUE(bar->isEditing());
    EXPECT_EQ(bar->textField()->returnKeyType(), TextField::ReturnKeyType::Search);
    // The keys go straight to the editor inside the field. Each key is a change of its own, with
    // the whole text so far.
    QTest::keyClicks(bar->textField()->editor(), QStringLiteral("ab"));
    QTest::keyClick(bar->textField()->editor(), Qt::Key_Return);
    EXPECT_TRUE(bar->isEditing());
    // The first "should begin" belongs to the refused tap, the second to the one that was allowed.
    EXPECT_EQ(watcher_.log, (QStringList{"should begin", "should begin", "did begin", "change 'a'", "change 'ab'", "search 'ab'"}));

    watcher_.log.clear();
    ASSERT_TRUE(bar->textField()->isClearButtonShown());
    // Clearing by the button is the user's doing and is told as a change to the empty text, unlike
    // the call to setText above.
    finger_->tap(bar->textField()->clearButton());
    EXPECT_EQ(bar->text(), QString());
    EXPECT_EQ(watcher_.log, QStringList{"change ''"});

    watcher_.log.clear();
    watcher_.searchLetsGo = true;
    QTest::keyClicks(bar->textField()->editor(), QStringLiteral("x"));
    QTest::keyClick(bar->textField()->editor(), Qt::Key_Return);
    EXPECT_FALSE(bar->isEditing());
    // There is no new "should begin" before the 'x', so clearing the field had not ended the
    // editing. Giving up the keyboard inside the search callback brings "did end" after the
    // search.
    EXPECT_EQ(watcher_.log, (QStringList{"change 'x'", "search 'x'", "did end"}));
}

TEST_F(SearchBarTest, CancelAndScopesAreTheUsersToTap)
{
    // Twice the row height leaves one row for the field and one for the scope buttons.
    SearchBar* bar = addBar(Rect(0, 20, 320, 2 * SearchBar::kRowHeight));
    EXPECT_TRUE(bar->cancelButton()->isHidden());
    bar->setShowsCancelButton(true);
    bar->setScopeButtonTitles({QStringLiteral("All"), QStringLiteral("Artists"), QStringLiteral("Albums")});
    bar->setShowsScopeBar(true);
    settle();
    // With the scope bar shown, the bar asks for two rows at the offered width, even though the
    // offered height is 0.
    EXPECT_EQ(bar->sizeThatFits(Size(320, 0)), Size(320, 2 * SearchBar::kRowHeight));
    // The field makes room for Cancel.
    EXPECT_LT(bar->textField()->frame().right(), bar->cancelButton()->frame().left());

    finger_->tap(bar->cancelButton());
    finger_->tap(bar->scopeButtons().at(2));
    finger_->tap(bar->scopeButtons().at(2));  // already chosen: nothing new
    // The second tap on the same scope leaves no entry, so a delegate can treat each call as a
    // real change.
    EXPECT_EQ(watcher_.log, (QStringList{"cancel", "scope 2"}));
    EXPECT_EQ(bar->selectedScopeButtonIndex(), 2);
    EXPECT_TRUE(bar->scopeButtons().at(2)->isSelected());
    EXPECT_FALSE(bar->scopeButtons().at(0)->isSelected());
    bar->setSelectedScopeButtonIndex(7);  // out of range: ignored
    EXPECT_EQ(bar->selectedScopeButtonIndex(), 2);
    savePng(window_.get(), QStringLiteral("search_bar_scopes"));
}

TEST_F(SearchBarTest, AsATitleViewItSitsInTheNavigationBarAndTakesTheKeyboardThere)
{
    // The bar is made the title view before the navigation controller exists, so it has to be
    // picked up from the screen's item when the stack is built.
    auto* screen = new ViewController();
    screen->setTitle(QStringLiteral("Search"));
    auto* bar = new SearchBar(Rect(0, 0, 235, SearchBar::kRowHeight));
    bar->setTintColor(QColor(23, 59, 102));
    bar->setAutocorrectionType(TextField::Autocorrection::No);
    bar->setKeyboardAppearance(TextField::KeyboardAppearance::Alert);
    bar->setPlaceholder(QStringLiteral("Artists, albums, songs"));
    bar->setDelegate(&watcher_);
    screen->navigationItem()->setTitleView(bar);
    auto* nav = new NavigationController(screen, window_.get());
    window_->setRootViewController(nav);
    settle();
    // The superview shows that the navigation bar took in this very view rather than drawing the
    // title "Search".
    ASSERT_EQ(bar->superview(), nav->navigationBar());
    // The bar keeps the width it was made with and is centred, give or take a point for rounding.
    EXPECT_EQ(bar->frame().width(), 235);
    EXPECT_NEAR(bar->frame().center().x(), nav->navigationBar()->bounds().center().x(), 1);
    // Keyboard settings made on the search bar are handed on to the field inside it.
    EXPECT_EQ(bar->textField()->autocorrectionType(), TextField::Autocorrection::No);
    EXPECT_EQ(bar->textField()->keyboardAppearance(), TextField::KeyboardAppearance::Alert);

    finger_->tap(bar->textField());
    EXPECT_TRUE(bar->isEditing());
    // Inside the navigation bar the field, not the search bar around it, holds the keyboard.
    EXPECT_TRUE(bar->textField()->isFirstResponder());
    QTest::keyClicks(bar->textField()->editor(), QStringLiteral("Ab"));
    savePng(window_.get(), QStringLiteral("search_bar_in_navigation_bar"));
    // The search bar is asked to let go although its field is the one editing. It passes this on,
    // and the delegate still hears the end.
    EXPECT_TRUE(bar->resignFirstResponder());
    EXPECT_EQ(watcher_.log.last(), QStringLiteral("did end"));
}
