// BVXML: the server item browser: one screen per plug-in item menu
// (podcasts, radio providers, music services). The user descends into items
// that have children, plays, inserts or appends audio items and whole
// playlists through the current player in the chosen play mode, types
// search texts, reads long texts, and opens a context menu for audio items.
// A playlist's screen has the special row that plays or adds all of it.
#pragma once

#include "BVBase.h"
#include "BrowseRowViews.h"
#include "ZVSortFlags.h"

#include <QHash>

class Label;
class ZVXML;

class BVXML : public BVBase {
    Q_OBJECT
public:
    inline static const QString kClassName = QStringLiteral("BVXML");
    static constexpr int kLabelTag = BrowseRowViews::kTitleTag;
    static constexpr int kFieldTag = BrowseRowViews::kFieldTag;
    static constexpr int kSearchMarkTag = BrowseRowViews::kSearchMarkTag;
    static constexpr int kImageTag = -5;
    static constexpr int kDisclosureUpTo = 50;

    // initWithRootTitle:andCommand:andSortOrder: the list is made when the screen first appears.
    static BVXML* rootScreen(const QString& title, const QString& cmd, int sortOrder = SortFlag::Unsorted);
    // initWithTitle:andCommand:andCriterion:andSortOrder:andSearchString: the list loads at once.
    BVXML(const QString& title, const QString& cmd, const Dict& criterion, int sortOrder, const QString& search);
    // initSubmenuWithTitle:andCommand:andCriterion:asPlaylist:withImagePath:
    static BVXML* submenu(const QString& title, const QString& cmd, const Dict& criterion, bool asPlaylist, const QString& imagePath);
    ~BVXML() override;
    // Every initialiser in the table of screens.
    static void registerScreens();

    QString cmd() const { return cmd_; }
    void setCmd(const QString& cmd) { cmd_ = cmd; }
    bool isRoot() const { return isRoot_; }
    QString headlineImage() const { return headlineImage_; }
    void setHeadlineImage(const QString& path) { headlineImage_ = path; }
    ZVXML* xmlList() const;
    // Last path components of item images and the application's images that stand in for them; none until a submenu was made.
    static const QHash<QString, QString>* itemImageTable();

    // --- The look -------------------------------------------------------------------------
    void createRightBarButton() override;
    void addPlayModes() override;
    qreal bvRowHeight() const override;
    qreal bvSpecialRowHeight() const override;
    bool titleInTitle() const override { return isRoot_; }
    QString cellIdentifier() const override { return QStringLiteral("XMLCell"); }
    int numberOfRowsInSpecialSection() override { return 1; }
    int numberOfSectionsInTableView(TableView* tableView) override;
    QString tableViewTitleForHeaderInSection(TableView* tableView, int section) override;
    TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier) override;
    void configureCell(TableViewCell* cell, const IndexPath& indexPath) override;
    void configureSpecialCell(TableViewCell* cell, const IndexPath& indexPath) override;
    // Per row only with the special row or in menu style; else the table's fixed height (-1).
    qreal tableViewHeightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    // The row's item "id", none without one.
    QString getElementForIndexPath(const IndexPath& indexPath) override;

    // --- Events and actions ------------------------------------------------------------------
    void viewWillAppear(bool animated) override;
    void announceListNew(ZVBaseList* list) override;
    void announceImageLoaded(const QImage& image, int row, const QString& idOrAddress) override;
    void tableViewDidSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void directPlayWithIndexPath(const IndexPath& indexPath) override;
    bool pushout() override;
    void descendInto(const Dict& item);
    void playItemWithIndexPath(const IndexPath& indexPath);
    void specialItemActionForIndexPath(const IndexPath& indexPath);
    void artworkPlay(Control* control);
    void contextMenu(const IndexPath& indexPath);

private:
    BVXML(const QString& title, const QString& cmd, int sortOrder);
    void makeList(const QString& search);
    Dict itemAt(const IndexPath& indexPath, int* row = nullptr) const;
    // The item's image: the application's own for a known ending, else the cover service's for its address.
    Image imageFor(const QString& path);
    void showLabelForm(TableViewCell* cell, bool label);
    // The item ids of the browser screens on the way here, this one included.
    QStringList itemIdsOnStack() const;

    QString cmd_;
    bool isRoot_ = false;
    QString headlineImage_;
};
