// BVSearch: the library searched as the user types, with a search bar in
// the navigation bar and four result sections (artists, albums, genres,
// tracks). Two characters or more search 8 results per category; the Search
// key searches 50 and then up to 100 tracks. A section of two or more
// results starts with a row that plays every match; artists, albums and
// genres open their screens, tracks their context menu.
#pragma once

#include "BVBase.h"
#include "SearchBar.h"

#include <QPointer>

class ZVSearch;

class BVSearch : public BVBase, public SearchBarDelegate {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 66;
    static constexpr int kCoverTag = -5;
    static constexpr int kTitleTag = -1;
    static constexpr int kArtistTag = -2;
    static constexpr int kDetailTag = -6;
    inline static const QString kClassName = QStringLiteral("BVSearch");

    explicit BVSearch(const QString& title = QString());
    ~BVSearch() override;

    SearchBar* searchBar() const { return searchBar_.data(); }
    QString searchString() const { return searchString_; }
    ZVSearch* searchList() const;

    // --- Typing -----------------------------------------------------------------------------
    void searchBarTextDidChange(SearchBar* bar, const QString& text) override;
    void searchBarSearchButtonClicked(SearchBar* bar) override;
    // A touch in the table while the bar holds the keyboard submits.
    void hitNotification(const TouchSet& touches, const Event& event) override;

    // --- The base's hooks ----------------------------------------------------------------
    qreal bvRowHeight() const override { return kRowHeight; }
    QString cellIdentifier() const override { return QStringLiteral("SearchCell"); }
    int numberOfRowsInSpecialSection() override { return 1; }
    QString getElementForIndexPath(const IndexPath& indexPath) override;
    QString getAlbumElementForIndexPath(const IndexPath& indexPath) override;
    void notifyServerChange(const Notification& notification) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void announceImageLoaded(const QImage& image, int row, const QString& id) override;

    // --- The table ----------------------------------------------------------------------------
    int numberOfSectionsInTableView(TableView* tableView) override;
    int tableViewNumberOfRowsInSection(TableView* tableView, int section) override;
    QString tableViewTitleForHeaderInSection(TableView* tableView, int section) override;
    QStringList sectionIndexTitlesForTableView(TableView* tableView) override;
    int tableViewSectionForSectionIndexTitle(TableView* tableView, const QString& title, int index) override;
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier) override;
    void configureCell(TableViewCell* cell, const IndexPath& indexPath) override;
    void configureSpecialCell(TableViewCell* cell, const IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    // --- Playing and menus --------------------------------------------------------------------
    // "Play All Songs" of a section; under the play block its menu instead.
    void specialItemActionForIndexPath(const IndexPath& indexPath) override;
    void directPlayWithIndexPath(const IndexPath& indexPath) override;
    // The menu of a section's matches: play (unless blocked), play next, add to end.
    void specialItemContextMenu(const IndexPath& indexPath) override;
    List makeSearchContextMenu(const IndexPath& indexPath) const;

private:
    // Row 0 of a section with two or more results is its "Play All Songs" row.
    bool isSpecialRow(const IndexPath& indexPath) const;
    Dict resultAt(const IndexPath& indexPath) const;
    void startSearch(bool all);
    void clearResults();
    void sizeSearchBar();

    QPointer<SearchBar> searchBar_;
    QString searchString_;
};
