// The table view: virtual rows and reuse, the index strip, selection, editing,
// reordering, animated changes, scrolling to rows and the geometry queries.
#include "UiTestSupport.h"

#include "Button.h"
#include "Label.h"
#include "Log.h"
#include "SectionHeaderView.h"
#include "TableIndexView.h"
#include "TableView.h"

#include <QTest>

using namespace ui_test;

namespace {
// Rows in sections, as a screen's list model gives them.
class Rows : public QObject, public TableViewDataSource, public TableViewDelegate {
public:
    // One list of row texts for each section. Tests change it directly, and must do so before they
    // tell the table of the change, since the table asks for its counts here.
    QList<QStringList> sections;
    QStringList headers;
    QStringList footers;
    QStringList index;
    // Counts cells really constructed. Reused ones are not counted, which is how the scrolling
    // test measures reuse.
    int created = 0;
    QList<IndexPath> selected;
    QList<std::pair<TableViewCell::EditingStyle, IndexPath>> commits;
    QList<std::pair<IndexPath, IndexPath>> moves;
    // When set, it decides where a dragged row may land; when empty, the proposed place is
    // accepted.
    std::function<IndexPath(const IndexPath&, const IndexPath&)> redirect;
    std::function<View*(int)> headerView;
    bool movable = false;
    bool refuseSelection = false;
    TableViewCell::EditingStyle editingStyle = TableViewCell::EditingStyle::Delete;

    int numberOfSectionsInTableView(TableView*) override { return int(sections.size()); }
    // value() gives an empty list for a section that does not exist, so the answer is 0 rows and
    // not an out-of-range access.
    int tableViewNumberOfRowsInSection(TableView*, int s) override { return int(sections.value(s).size()); }
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& p) override
    {
        // A cell that has scrolled away is taken back if there is one with this identifier. A new
        // cell must carry the same identifier, or it could never be found again here.
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
        if (!cell) {
            ++created;
            cell = new TableViewCell(TableViewCell::Style::Default, QStringLiteral("Cell"));
        }
        // Set on every call, because a reused cell still shows the text of the row it had before.
        cell->textLabel()->setText(sections[p.section()][p.row()]);
        cell->setShowsReorderControl(true);
        return cell;
    }
    // Sections without an entry get a null string, so a test can leave the headers or footers
    // empty.
    QString tableViewTitleForHeaderInSection(TableView*, int s) override { return headers.value(s); }
    QString tableViewTitleForFooterInSection(TableView*, int s) override { return footers.value(s); }
    View* tableViewViewForHeaderInSection(TableView*, int s) override { return headerView ? headerView(s) : nullptr; }
    QStringList sectionIndexTitlesForTableView(TableView*) override { return index; }
    bool tableViewCanMoveRowAtIndexPath(TableView*, const IndexPath&) override { return movable; }
    void tableViewCommitEditingStyle(TableView* table, TableViewCell::EditingStyle style, const IndexPath& p) override
    {
        commits.append({style, p});
        // The row is removed from the data before the table hears of it, because the table
        // compares its new count with the data source. An insert is only recorded: no row is
        // added, and the table is not told of any.
        if (style == TableViewCell::EditingStyle::Delete) {
            sections[p.section()].removeAt(p.row());
            table->deleteRowsAtIndexPaths({p}, TableView::RowAnimation::Fade);
        }
    }
    void tableViewMoveRowAtIndexPath(TableView*, const IndexPath& from, const IndexPath& to) override
    {
        moves.append({from, to});
        // Taking the row out first means that the target index counts places in the list without
        // it. Moving row 0 to place 2 of eight takes out "Row 0", then inserts it after "Row 1"
        // and "Row 2".
        const QString moved = sections[from.section()].takeAt(from.row());
        sections[to.section()].insert(to.row(), moved);
    }
    // An invalid index path is the way to refuse a selection; returning the path unchanged accepts
    // it.
    IndexPath tableViewWillSelectRowAtIndexPath(TableView*, const IndexPath& p) override { return refuseSelection ? IndexPath() : p; }
    void tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& p) override { selected.append(p); }
    TableViewCell::EditingStyle tableViewEditingStyleForRowAtIndexPath(TableView*, const IndexPath&) override { return editingStyle; }
    IndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPath(TableView*, const IndexPath& from, const IndexPath& proposed) override
    {
        return redirect ? redirect(from, proposed) : proposed;
    }
};

QStringList numbered(const QString& prefix, int n)
{
    QStringList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(prefix + QString::number(i));
    return out;
}

class TableViewTest : public UiTest {
protected:
    // The table is 460 points high, a little more than ten rows of 44. It is laid out here, so the
    // cells in view exist as soon as this returns.
    TableView* makeTable(TableView::Style style = TableView::Style::Plain)
    {
        table_ = new TableView(Rect(0, 20, 320, 460), style);
        table_->setDataSource(&rows_);
        table_->setDelegate(&rows_);
        window_->addSubview(table_);
        table_->layoutIfNeeded();
        return table_;
    }
    // Gives the texts in the order of visibleCells(), so comparisons against it check the order of
    // the rows as well as their content.
    QStringList visibleTexts() const
    {
        QStringList out;
        for (TableViewCell* c : table_->visibleCells())
            out.append(c->textLabel()->text());
        return out;
    }
    Rows rows_;
    TableView* table_ = nullptr;
};
}

TEST_F(TableViewTest, TenThousandRowsMakeCellsOnlyForTheRowsInViewAndReuseThemWhileScrolling)
{
    rows_.sections = {numbered(QStringLiteral("Row "), 10000)};
    makeTable();
    // The most rows that can touch the view: ceil(460 / 44) is 11, and one more when the top row
    // is cut. At an offset of 30, for example, the first row shows 14 points, ten rows fill 440,
    // and the twelfth shows the last 6.
    const int inView = int(std::ceil(460.0 / 44)) + 1;
    EXPECT_LE(rows_.created, inView);
    EXPECT_EQ(table_->visibleCells().size(), table_->indexPathsForVisibleRows().size());
    EXPECT_EQ(table_->contentSize().height(), 10000 * 44);

    // Each step is 1641 points, over 37 rows, so no row stays in view from one step to the next
    // and every cell has to be exchanged. The extra 13 points change how far the top row is cut
    // each time.
    for (qreal y = 0; y < 10000 * 44 - 460; y += 37 * 44 + 13)
        table_->setContentOffset(Point(0, y));
    table_->setContentOffset(table_->maximumContentOffset());
    // One spare cell beyond the rows in view is allowed; anything more would mean that scrolling
    // creates cells instead of reusing them.
    EXPECT_LE(rows_.created, inView + 1);
    EXPECT_EQ(table_->indexPathsForVisibleRows().last(), IndexPath(0, 9999));
    EXPECT_EQ(visibleTexts().last(), QStringLiteral("Row 9999"));
    EXPECT_LE(table_->visibleCells().size(), inView);

    // Dragging scrolls too, and the rows follow.
    table_->setContentOffset(Point(0, 0));
    finger_->drag(window_.get(), Point(160, 420), Point(160, 120), 10);
    // The drag counts from where it took over (after the first 10 points or more).
    EXPECT_GE(table_->contentOffset().y(), 260);
    EXPECT_LE(table_->contentOffset().y(), 300);
    // The offset divided by the row height, rounded down, is the row at the top: an offset of 270
    // gives row 6.
    EXPECT_EQ(table_->indexPathsForVisibleRows().first(), IndexPath(0, int(table_->contentOffset().y() / 44)));
}

TEST_F(TableViewTest, TheIndexStripJumpsToTheSectionOfTheTouchedTitle)
{
    // The "#" section comes first and is section 0, so A is 1 and M is 13. With Z there are 27
    // sections of eight rows, 216 in all.
    QStringList letters = {QStringLiteral("#")};
    for (char c = 'A'; c <= 'Z'; ++c)
        letters.append(QString(QChar(c)));
    for (const QString& l : letters)
        rows_.sections.append(numbered(l, 8));
    rows_.headers = letters;
    rows_.index = letters;
    makeTable();
    TableIndexView* strip = table_->sectionIndexView();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->titles().size(), 27);

    const int m = int(letters.indexOf(QStringLiteral("M")));
    finger_->tap(strip, strip->titleRect(m).center());
    // The jump lands on the top of the whole section, header included, and its first row is then
    // the first one in view.
    EXPECT_EQ(table_->contentOffset().y(), table_->rectForSection(m).top());
    EXPECT_EQ(table_->indexPathsForVisibleRows().first(), IndexPath(m, 0));
    // Near the end the jump stops where the content ends.
    finger_->tap(strip, strip->titleRect(26).center());
    EXPECT_EQ(table_->contentOffset(), table_->maximumContentOffset());

    savePng(window_.get(), QStringLiteral("table_plain_index"));
    // The threshold is 217 and the table has 216 rows, one too few, so the strip is taken away
    // without a reload.
    table_->setSectionIndexMinimumDisplayRowCount(27 * 8 + 1);
    EXPECT_EQ(table_->sectionIndexView(), nullptr);
}

TEST_F(TableViewTest, ATapSelectsTheRowAndTheDelegateMayRefuse)
{
    rows_.sections = {numbered(QStringLiteral("Row "), 20)};
    makeTable();
    // Indexes start at 0, so this is the row with the text "Row 3". The cell is kept to check its
    // state after the tap.
    TableViewCell* third = table_->cellForRowAtIndexPath(IndexPath(0, 3));
    finger_->tap(third);
    EXPECT_EQ(rows_.selected, (QList<IndexPath>{IndexPath(0, 3)}));
    EXPECT_EQ(table_->indexPathForSelectedRow(), IndexPath(0, 3));
    EXPECT_TRUE(third->isSelected());

    // With real animations on, this checks that deselecting changes the state at once and only the
    // appearance takes time.
    Animation::setInstant(false);
    table_->deselectRowAtIndexPath(IndexPath(0, 3), true);
    EXPECT_FALSE(third->isSelected());
    EXPECT_FALSE(table_->indexPathForSelectedRow().isValid());
    Animation::setInstant(true);

    rows_.refuseSelection = true;
    finger_->tap(table_->cellForRowAtIndexPath(IndexPath(0, 5)));
    EXPECT_EQ(rows_.selected.size(), 1);
    // The touch highlights the row before the delegate is asked, so a refusal has to take the
    // highlight off again.
    EXPECT_FALSE(table_->cellForRowAtIndexPath(IndexPath(0, 5))->isHighlighted());

    // Editing rows are not selectable unless the table allows it.
    rows_.refuseSelection = false;
    table_->setEditing(true);
    // The point lies in the middle of the row, clear of the editing control at its left edge, so
    // the tap counts as one on the row itself.
    finger_->tap(table_->cellForRowAtIndexPath(IndexPath(0, 1)), Point(200, 20));
    EXPECT_EQ(rows_.selected.size(), 1);
    table_->setAllowsSelectionDuringEditing(true);
    finger_->tap(table_->cellForRowAtIndexPath(IndexPath(0, 1)), Point(200, 20));
    EXPECT_EQ(rows_.selected.size(), 2);
}

TEST_F(TableViewTest, EditModeDeleteAsksForConfirmationThenCommitsAndRemovesTheRow)
{
    rows_.sections = {numbered(QStringLiteral("Row "), 6)};
    makeTable();
    table_->setEditing(true, false);
    TableViewCell* cell = table_->cellForRowAtIndexPath(IndexPath(0, 2));
    ASSERT_NE(cell->editingControl(), nullptr);
    // The content has made room for the control at the left; otherwise the text would lie under
    // it.
    EXPECT_GE(cell->contentView()->frame().x(), TableViewCell::kEditingControlWidth);
    finger_->tap(cell->editingControl());
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    // The first tap only asks. Nothing reaches the data source until the confirmation button is
    // pressed.
    EXPECT_TRUE(rows_.commits.isEmpty());
    savePng(window_.get(), QStringLiteral("table_delete_confirmation"));

    finger_->tap(cell->deleteConfirmationButton());
    ASSERT_EQ(rows_.commits.size(), 1);
    EXPECT_EQ(rows_.commits[0].second, IndexPath(0, 2));
    EXPECT_EQ(table_->numberOfRowsInSection(0), 5);
    // The old row 3 has moved up into place 2, which shows that the table and the data agree after
    // the deletion.
    EXPECT_EQ(table_->cellForRowAtIndexPath(IndexPath(0, 2))->textLabel()->text(), QStringLiteral("Row 3"));

    // A touch elsewhere only puts the confirmation away.
    TableViewCell* other = table_->cellForRowAtIndexPath(IndexPath(0, 0));
    finger_->tap(other->editingControl());
    ASSERT_TRUE(other->showingDeleteConfirmation());
    finger_->tap(table_->cellForRowAtIndexPath(IndexPath(0, 4)), Point(150, 20));
    EXPECT_FALSE(other->showingDeleteConfirmation());
    // The tap on another row closed the confirmation without committing, so the count is still the
    // one from before.
    EXPECT_EQ(rows_.commits.size(), 1);

    rows_.editingStyle = TableViewCell::EditingStyle::Insert;
    // The editing style is asked of the delegate per row, so the table is reloaded to pick up the
    // new answer.
    table_->reloadData();
    // An insert needs no confirmation: a single tap on the control commits it.
    finger_->tap(table_->cellForRowAtIndexPath(IndexPath(0, 1))->editingControl());
    ASSERT_EQ(rows_.commits.size(), 2);
    EXPECT_EQ(rows_.commits[1].first, TableViewCell::EditingStyle::Insert);
}

TEST_F(TableViewTest, DraggingTheGripMovesTheRowWhereTheDelegateRedirectsIt)
{
    rows_.sections = {numbered(QStringLiteral("Row "), 8)};
    rows_.movable = true;
    rows_.editingStyle = TableViewCell::EditingStyle::None;
    // No row may go further down than place 2.
    rows_.redirect = [](const IndexPath&, const IndexPath& proposed) {
        return proposed.row() > 2 ? IndexPath(proposed.section(), 2) : proposed;
    };
    makeTable();
    table_->setEditing(true);
    TableViewCell* first = table_->cellForRowAtIndexPath(IndexPath(0, 0));
    // The grip exists because the cell asks for it, the table is editing and the data source
    // allows the row to move.
    Control* grip = first->reorderControl();
    ASSERT_NE(grip, nullptr);
    // Positions on the screen: the row follows the finger.
    const Point start = grip->convertPointToView(grip->bounds().center(), nullptr);
    // The touches go through the window in fixed coordinates. Points relative to the grip would
    // shift with the row while it is being dragged.
    finger_->press(window_.get(), start);
    // Ten steps of 22 points take the row down 220 points, five rows. That is well past the limit,
    // so the redirection has to bring it back to place 2.
    for (int i = 1; i <= 10; ++i)
        finger_->moveTo(window_.get(), start + Point(0, 22.0 * i));
    EXPECT_TRUE(table_->isReordering());
    finger_->release();
    ASSERT_EQ(rows_.moves.size(), 1);
    EXPECT_EQ(rows_.moves[0].first, IndexPath(0, 0));
    EXPECT_EQ(rows_.moves[0].second, IndexPath(0, 2));
    // The dragged cell itself ends up in the new place; it is not replaced by another one showing
    // the same text.
    EXPECT_EQ(table_->cellForRowAtIndexPath(IndexPath(0, 2)), first);
    EXPECT_EQ(visibleTexts().mid(0, 4), (QStringList{"Row 1", "Row 2", "Row 0", "Row 3"}));
    EXPECT_EQ(first->frame().y(), 2 * 44);
}

TEST_F(TableViewTest, InsertedAndDeletedRowsMoveTheOtherCellsAndAMismatchReloads)
{
    rows_.sections = {numbered(QStringLiteral("Row "), 10), numbered(QStringLiteral("Other "), 3)};
    makeTable();
    TableViewCell* row0 = table_->cellForRowAtIndexPath(IndexPath(0, 0));
    // After this insert the old row 4 stands at index 5, which is why the next line removes 5
    // while the table below is told to delete row 4.
    rows_.sections[0].insert(0, QStringLiteral("New"));
    rows_.sections[0].removeAt(5);  // old row 4
    // Both changes belong to one update, so the counts are compared once at the end: 10 + 1 - 1 is
    // 10. Deleted rows are named by their place before the update, inserted ones by their place
    // after it.
    table_->beginUpdates();
    table_->insertRowsAtIndexPaths({IndexPath(0, 0)}, TableView::RowAnimation::Top);
    table_->deleteRowsAtIndexPaths({IndexPath(0, 4)}, TableView::RowAnimation::Left);
    table_->endUpdates();
    // The same cell object has moved down one row, so the table shifted it instead of loading the
    // row again.
    EXPECT_EQ(table_->cellForRowAtIndexPath(IndexPath(0, 1)), row0);
    EXPECT_EQ(table_->cellForRowAtIndexPath(IndexPath(0, 0))->textLabel()->text(), QStringLiteral("New"));
    // The section now reads New, Row 0 to Row 3, Row 5: the four old rows before the deleted one
    // moved down by one, and those after it kept their index.
    EXPECT_EQ(table_->cellForRowAtIndexPath(IndexPath(0, 4))->textLabel()->text(), QStringLiteral("Row 3"));
    EXPECT_EQ(table_->cellForRowAtIndexPath(IndexPath(0, 5))->textLabel()->text(), QStringLiteral("Row 5"));

    rows_.sections.insert(0, {QStringLiteral("First")});
    table_->insertSections({0}, TableView::RowAnimation::Fade);
    EXPECT_EQ(table_->numberOfSections(), 3);
    // A new section in front moves the cell from section 0 to section 1, while its row stays 1.
    EXPECT_EQ(table_->cellForRowAtIndexPath(IndexPath(1, 1)), row0);

    // A change the data source does not match is not trusted: the table reloads.
    QStringList lines;
    Log::setSink([&](const QString& l) { lines << l; });
    // The data grows to 11 rows while the table is told that one was deleted, which would leave 9.
    // It logs one line, reloads, and then shows what the data source really has.
    rows_.sections[1].append(QStringLiteral("Extra"));
    table_->deleteRowsAtIndexPaths({IndexPath(1, 0)}, TableView::RowAnimation::Fade);
    // The sink captures a local list, so it is taken away again as soon as the expected line has
    // been written.
    Log::setSink({});
    EXPECT_EQ(lines.size(), 1);
    EXPECT_EQ(table_->numberOfRowsInSection(1), 11);
    EXPECT_EQ(table_->cellForRowAtIndexPath(IndexPath(1, 0))->textLabel()->text(), QStringLiteral("New"));
}

TEST_F(TableViewTest, ScrollingToARowHonoursThePositionAndTheInsets)
{
    rows_.sections = {numbered(QStringLiteral("Row "), 200)};
    makeTable();
    // The bottom inset hides 96 points, leaving 364 of the 460 for rows.
    table_->setContentInset(EdgeInsets{0, 0, 96, 0});
    const Rect r = table_->rectForRowAtIndexPath(IndexPath(0, 50));
    table_->scrollToRowAtIndexPath(IndexPath(0, 50), TableView::ScrollPosition::Top, false);
    EXPECT_EQ(table_->contentOffset().y(), r.top());
    table_->scrollToRowAtIndexPath(IndexPath(0, 50), TableView::ScrollPosition::Middle, false);
    // The row is centred in the part above the inset. Row 50 has its middle at 2222, less half of
    // 364, which gives an offset of 2040.
    EXPECT_EQ(table_->contentOffset().y(), r.center().y() - (460 - 96) / 2.0);
    table_->scrollToRowAtIndexPath(IndexPath(0, 50), TableView::ScrollPosition::Bottom, false);
    // The bottom edge of the row, 2244, rests on the top of the inset: 2244 - 460 + 96 is 1880.
    EXPECT_EQ(table_->contentOffset().y(), r.bottom() - 460 + 96);
    // The last row ends above the bottom inset.
    table_->scrollToRowAtIndexPath(IndexPath(0, 199), TableView::ScrollPosition::Top, false);
    // Row 199 starts at 8756, but the furthest offset is 8800 + 96 - 460 = 8436, so the scroll
    // stops there.
    EXPECT_EQ(table_->contentOffset().y(), 200 * 44 + 96 - 460);
    // A row the table does not have is refused.
    const Point before = table_->contentOffset();
    // The refusal writes to the log; this sink swallows the line to keep it out of the test
    // output.
    Log::setSink([](const QString&) {});
    table_->scrollToRowAtIndexPath(IndexPath(0, 500), TableView::ScrollPosition::Top, false);
    Log::setSink({});
    EXPECT_EQ(table_->contentOffset(), before);

    Animation::setInstant(false);
    table_->scrollToRowAtIndexPath(IndexPath(0, 10), TableView::ScrollPosition::Top, true);
    // Time is moved slightly past the end of the animation, so that the offset read next is the
    // final one: ten rows of 44, or 440.
    advance(TableView::kScrollAnimationDuration + 0.05);
    EXPECT_EQ(table_->contentOffset().y(), 440);
    EXPECT_EQ(table_->indexPathForRowAtPoint(Point(100, 440 + 1)), IndexPath(0, 10));
    // Five points below the last row there is content inset but no row, so the answer is an
    // invalid path and not the nearest row.
    EXPECT_FALSE(table_->indexPathForRowAtPoint(Point(100, 200 * 44 + 5)).isValid());
}

TEST_F(TableViewTest, AGroupedTableShowsHeadersAndFootersInTheirPlaces)
{
    rows_.sections = {{QStringLiteral("Auto-play"), QStringLiteral("Keep playing")}, {QStringLiteral("Server"), QStringLiteral("Player"), QStringLiteral("About")}};
    rows_.headers = {QStringLiteral("Playback"), QStringLiteral("Network")};
    // The first section has a null footer, so its footer area must come out smaller than that of
    // the second, which has text.
    rows_.footers = {QString(), QStringLiteral("Changes apply at once.")};
    makeTable(TableView::Style::Grouped);
    const Rect header1 = table_->rectForHeaderInSection(1);
    EXPECT_GT(header1.height(), 0);
    // No gap is allowed between a header and its first row; the rows are placed from the bottom
    // edge of the header.
    EXPECT_EQ(table_->rectForRowAtIndexPath(IndexPath(1, 0)).top(), header1.bottom());
    // Rows of a grouped table are set in from the side and do not start at the table's edge.
    EXPECT_EQ(table_->rectForRowAtIndexPath(IndexPath(0, 0)).left(), TableView::kGroupedInset);
    EXPECT_GT(table_->rectForFooterInSection(1).height(), table_->rectForFooterInSection(0).height());
    TableViewCell* server = table_->cellForRowAtIndexPath(IndexPath(1, 0));
    server->setAccessoryType(TableViewCell::AccessoryType::DisclosureIndicator);
    table_->cellForRowAtIndexPath(IndexPath(1, 2))->setAccessoryType(TableViewCell::AccessoryType::DetailDisclosureButton);
    table_->cellForRowAtIndexPath(IndexPath(0, 0))->setAccessoryType(TableViewCell::AccessoryType::Checkmark);
    settle();
    savePng(window_.get(), QStringLiteral("table_grouped"));
    // The content ends 30 points before the disclosure indicator's margin.
    EXPECT_EQ(server->contentView()->frame().width(), server->frame().width() - 30);
}

TEST_F(TableViewTest, AGroupedHeaderOfSeveralLinesGrowsToShowThemAll)
{
    rows_.sections = {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}};
    rows_.headers = {QStringLiteral("General"), QStringLiteral("Password"),
                     QStringLiteral("Password\nIf you enter a password here you will need to provide this password to enable or disable party mode")};
    makeTable(TableView::Style::Grouped);
    // One line keeps the usual height (section 0 is 10 points taller).
    EXPECT_EQ(table_->rectForHeaderInSection(0).height(), 46);
    EXPECT_EQ(table_->rectForHeaderInSection(1).height(), 36);
    const Rect wrapped = table_->rectForHeaderInSection(2);
    // One line takes 36 points, and each further line adds at least 20, so four lines need 96 or
    // more. The line break in the title counts along with the wrapping.
    EXPECT_GE(wrapped.height(), 36 + 3 * 20);  // four lines at least at this width
    EXPECT_EQ(table_->rectForRowAtIndexPath(IndexPath(2, 0)).top(), wrapped.bottom());
    SectionHeaderView* header = nullptr;
    // The header is found by its title among the subviews, since the other sections have header
    // views of the same class.
    for (View* v : table_->subviews()) {
        auto* h = qobject_cast<SectionHeaderView*>(v);
        if (h && h->title() == rows_.headers[2])
            header = h;
    }
    ASSERT_NE(header, nullptr);
    header->layoutIfNeeded();
    const Label* label = header->label();
    // The label must be at least as high as its text needs at its present width, or the last lines
    // would be cut off. A tall header alone would not prove that.
    EXPECT_GE(label->frame().height(), label->sizeThatFits(Size(label->frame().width(), 0)).height());
    // Guards against a label that is high enough only because it sticks out above its header.
    EXPECT_GE(label->frame().top(), 0);
}

TEST_F(TableViewTest, AHeaderViewTheDelegateGivesWinsOverTheSectionTitle)
{
    rows_.sections = {numbered(QStringLiteral("a"), 2), numbered(QStringLiteral("b"), 2)};
    rows_.headers = {QStringLiteral("Living Room"), QStringLiteral("Kitchen")};
    // Held by a QPointer so that the check after the reload fails cleanly if the table has deleted
    // the view.
    QPointer<View> own = new View(Rect(0, 0, 320, 36));
    // The same view is handed out every time the table asks, so a reload has to take it back
    // rather than destroy it as an old header.
    rows_.headerView = [&](int s) { return s == 0 ? own.data() : nullptr; };
    makeTable();
    table_->setSectionHeaderHeight(36);
    table_->reloadData();
    settle();
    EXPECT_EQ(table_->rectForHeaderInSection(0).height(), 36);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->superview(), table_);
    EXPECT_FALSE(own->isHidden());
    // Without a view of its own the section shows its title.
    EXPECT_EQ(table_->rectForHeaderInSection(1).height(), 36);
    // Section 1 returned no view, so a title header has to exist beside the delegate's own view.
    EXPECT_EQ(table_->findSubviewOfClass<SectionHeaderView>() != nullptr, true);
}

TEST_F(TableViewTest, ADataSourceThatGivesNoCellGetsEmptyRowsAndALoggedLine)
{
    // Implements only the row count and the cell. The number of sections is left to the default,
    // and the rows checked below are all in section 0.
    class Careless : public QObject, public TableViewDataSource {
    public:
        int tableViewNumberOfRowsInSection(TableView*, int) override { return 3; }
        TableViewCell* tableViewCellForRowAtIndexPath(TableView*, const IndexPath&) override { return nullptr; }
    } careless;
    QStringList lines;
    Log::setSink([&](const QString& l) { lines << l; });
    auto* table = new TableView(Rect(0, 20, 320, 460));
    table->setDataSource(&careless);
    window_->addSubview(table);
    table->layoutIfNeeded();
    Log::setSink({});
    // All three rows still get a cell, so layout and touches work as usual; each missing cell is
    // logged once.
    EXPECT_EQ(table->visibleCells().size(), 3);
    EXPECT_EQ(lines.size(), 3);
    finger_->tap(table->cellForRowAtIndexPath(IndexPath(0, 1)));
    // No delegate has been set here, so the selection must also work with nobody to ask or tell.
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 1));
}

TEST_F(TableViewTest, ACellFreesTheAccessoryViewsItReplacesButNotOnesMovedElsewhere)
{
    TableViewCell cell(TableViewCell::Style::Default, QStringLiteral("Cell"));
    // The QPointer shows whether the cell deleted the view, which a plain pointer could not tell.
    QPointer<View> first = new View(Rect(0, 0, 20, 20));
    cell.setAccessoryView(first);
    EXPECT_EQ(first->superview(), &cell);
    QPointer<View> second = new View(Rect(0, 0, 20, 20));
    cell.setAccessoryView(second);
    // The replaced view was still inside the cell, so the cell frees it, and at once.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(cell.accessoryView(), second.data());

    View elsewhere;
    QPointer<View> editing = new View(Rect(0, 0, 20, 20));
    cell.setEditingAccessoryView(editing);
    // The editing accessory waits hidden, and entering edit mode swaps it with the normal one.
    EXPECT_TRUE(editing->isHidden());
    cell.setEditing(true);
    EXPECT_FALSE(editing->isHidden());
    EXPECT_TRUE(second->isHidden());
    // Once the view has moved to another parent, the cell no longer has it as a subview. Clearing
    // the accessory must then only forget the pointer, because the new parent owns the view.
    elsewhere.addSubview(editing);
    cell.setEditingAccessoryView(nullptr);
    EXPECT_FALSE(editing.isNull());
    EXPECT_EQ(cell.editingAccessoryView(), nullptr);
}

TEST_F(TableViewTest, ASelectedBackgroundShowsWhileTheCellIsSelectedOrHighlighted)
{
    TableViewCell cell(TableViewCell::Style::Default, QStringLiteral("Cell"));
    cell.textLabel()->setText(QStringLiteral("Row"));
    auto* background = new View();
    cell.setSelectedBackgroundView(background);
    EXPECT_TRUE(background->isHidden());
    cell.setHighlighted(true);
    EXPECT_FALSE(background->isHidden());
    EXPECT_TRUE(cell.textLabel()->isHighlighted());
    // Selected before the highlight ends, as in a tap, so the background must stay visible
    // throughout: either state is enough to show it.
    cell.setSelected(true);
    cell.setHighlighted(false);
    EXPECT_FALSE(background->isHidden());
    // Being unhidden is not enough; the background must also be fully opaque, with no fade left
    // half done.
    EXPECT_EQ(background->alpha(), 1);
    // With both states off, the background hides and the label loses its highlighted look as well.
    cell.setSelected(false);
    EXPECT_TRUE(background->isHidden());
    EXPECT_FALSE(cell.textLabel()->isHighlighted());
}
