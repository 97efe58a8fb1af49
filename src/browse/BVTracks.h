// BVTracks: the tracks that match a criterion (an album's, all of an
// artist's or a genre's, or those a server menu names), with a play-mode
// button ("load", "add", "insert") and a first row that plays or adds them
// all, showing the album's cover when the criterion names one album. A tap
// on a track in "load" plays the rest of its album (or list) from it when
// the player plays other tracks, else the track alone; a hold opens the
// track's information menu.
#pragma once

#include "BVBase.h"

class BVTracks : public BVBase {
    Q_OBJECT
public:
    static constexpr qreal kTrackRowHeight = 54;
    static constexpr qreal kCoverSpecialRowHeight = 75;
    static constexpr qreal kPlainSpecialRowHeight = 47;
    static constexpr int kTitleTag = -1;
    static constexpr int kArtistTag = -2;
    static constexpr int kDurationTag = -4;
    inline static const QString kClassName = QStringLiteral("BVTracks");
    inline static const QString kInitialiser = QStringLiteral("initWithTitle:andCriterion:andSortOrder:");

    // The track list of the criterion starts loading at once.
    BVTracks(const QString& title, const Dict& criterion, int sortOrder);
    ~BVTracks() override;

    // The criterion's "album_id", or none.
    Value albumID() const { return albumID_; }

    qreal bvRowHeight() const override { return kTrackRowHeight; }
    qreal bvSpecialRowHeight() const override;
    QString cellIdentifier() const override { return QStringLiteral("TrackCell"); }
    int numberOfRowsInSpecialSection() override { return 1; }
    QString getElementForIndexPath(const IndexPath& indexPath) override;
    QString itemName4IndexPath(const IndexPath& indexPath) override;

    // --- Play ---------------------------------------------------------------------------
    void createRightBarButton() override;
    void addPlayModes() override;
    void tableViewDidSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    // The track with the rest of its album or list, from it.
    virtual void ordinaryPlayWithIndexPath(const IndexPath& indexPath);
    // The track by itself, in the current mode.
    void singleItemPlayWithIndexPath(const IndexPath& indexPath);
    // A hold on a track: its information menu.
    void contextMenu(const IndexPath& indexPath) override;

    // ZVAlbums' registry: the album's cover arrived.
    void announceImageLoaded(const QImage& image, int row, const QString& id) override;

    // The play-mode tutorial in place of the context-menu one.
    bool didShowSplashHelp(bool set) override;
    void showSplashHelp() override;

    // --- The table ----------------------------------------------------------------------
    int numberOfSectionsInTableView(TableView* tableView) override;
    QStringList sectionIndexTitlesForTableView(TableView* tableView) override;
    int tableViewSectionForSectionIndexTitle(TableView* tableView, const QString& title, int index) override;
    QString tableViewTitleForHeaderInSection(TableView* tableView, int section) override;
    TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier) override;
    void configureCell(TableViewCell* cell, const IndexPath& indexPath) override;
    void configureSpecialCell(TableViewCell* cell, const IndexPath& indexPath) override;

protected:
    // Without a list: the subclass gives its own (takeAlbum: the criterion's "album_id" is kept).
    BVTracks(const QString& title, const Dict& criterion, int sortOrder, bool takeAlbum);
    ZVBaseList::Action listAction();
    // The fragments of an ordinary play: shuffle off when it is on, then the load of the criterion.
    static List loadFragments(const Dict& criterion);
    // The labels of a track row, with the text shrinking in the title.
    static Label* rowLabel(TableViewCell* cell, int tag, const Font& font, const QColor& color);
    // Sets the frame only when it differs.
    static void place(View* view, const Rect& frame);
    static QString durationText(const Dict& item);

private:
    Value albumID_;
};
