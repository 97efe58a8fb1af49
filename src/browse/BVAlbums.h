// BVAlbums: albums as cover rows. The root form (the Albums tab) shows the
// albums master; the criterion form the albums of an artist, a genre, a
// year or what a menu or a search asks for (headed by "All Songs"), or the
// master in another order; the sorted form the server's artist, year, album
// order. A tap opens the album's tracks, a tap on a cover plays the album;
// drawing a row asks for up to 15 covers ahead in the direction of scrolling.
#pragma once

#include "BVBase.h"
#include "ItemCellHost.h"

class BVAlbums : public BVBase, public ItemCellHost {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 76;
    static constexpr qreal kSpecialRowHeight = 47;
    static constexpr double kMasterDelay = 17.0;
    static constexpr double kReleaseDelay = 0.1;
    static constexpr int kPrefetch = 15;
    inline static const QString kClassName = QStringLiteral("BVAlbums");
    inline static const QString kCellClass = QStringLiteral("AVCellList");

    enum class Form { Root, Criterion, Sorted, NewMusic };
    // The root form: the albums master, made 17 s from now if nothing asks before.
    static BVAlbums* rootScreen(const QString& title);
    // The criterion form; clean: the screen keeps only the criterion's keys
    // "genre_id", "artist_id", "track_id", "year", "compilation" (the list is
    // asked with the whole criterion).
    static BVAlbums* criterionScreen(const QString& title, const Dict& criterion, int sortOrder, bool clean = false);
    // The sorted form: the server's artist, year, album order.
    static BVAlbums* sortedScreen(const QString& title);
    ~BVAlbums() override;

    Form form() const { return form_; }
    // Attaches the albums master when the screen has no list.
    void initMasterTable();

    // --- The base's hooks ------------------------------------------------------------------
    qreal bvRowHeight() const override { return kRowHeight; }
    qreal bvSpecialRowHeight() const override { return kSpecialRowHeight; }
    QString cellIdentifier() const override { return kCellClass; }
    int numberOfRowsInSpecialSection() override { return 1; }
    QString getElementForIndexPath(const IndexPath& indexPath) override;
    QString getAlbumElementForIndexPath(const IndexPath& indexPath) override;
    QString itemName4IndexPath(const IndexPath& indexPath) override;
    bool pushout() override;
    void notifyServerChange(const Notification& notification) override;
    void viewWillAppear(bool animated) override;

    TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier) override;
    void configureCell(TableViewCell* cell, const IndexPath& indexPath) override;
    qreal tableViewHeightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    // ZVAlbums' registry: a cover arrived; the first visible cell waiting for it shows it.
    void announceImageLoaded(const QImage& image, int row, const QString& id) override;

    // --- What the album cells ask --------------------------------------------------------
    TableView* hostTableView() override { return tableView(); }
    QColor bvTextColor() const override { return BVBase::bvTextColor(); }
    QColor bvLightTextColor() const override { return BVBase::bvLightTextColor(); }
    QColor bvBackgroundColor() const override { return BVBase::bvBackgroundColor(); }
    Image bvMenuImage(const Image& image) const override { return BVBase::bvMenuImage(image); }
    View* bvAccessoryView() override { return BVBase::bvAccessoryView(); }
    int count() const override { return BVBase::count(); }
    int minRowsForIndex() const override { return BVBase::minRowsForIndex(); }
    void artworkPlay(View* control) override { BVBase::artworkPlay(qobject_cast<Control*>(control)); }
    void deselectCell(TableViewCell* cell) override { BVBase::deselectCell(cell); }

    // The shared prefetch window: the row drawn last and where the last window ended.
    static void resetPrefetchForTests();
    static int prefetchLastRow();
    static int prefetchWindowEnd();

protected:
    explicit BVAlbums(Form form);
    // The cover prefetch after drawing list row r.
    void prefetchCovers(int row);
    // The master is made again some time after a server change (not for New Music).
    virtual bool keepsTheMaster() const { return true; }
    ZVBaseList::Action listAction();

private:
    void armMasterTimer();
    void pushTracks(const QString& title, const Dict& criterion, int sortOrder);

    Form form_;
};

// BVNewMusic: the newest albums of the server (one page of the server's
// "new" order, as many as its age limit), refilled for every live screen
// when the application returns to the foreground.
class BVNewMusic : public BVAlbums {
    Q_OBJECT
public:
    inline static const QString kClassName = QStringLiteral("BVNewMusic");

    explicit BVNewMusic(const QString& title);
    ~BVNewMusic() override;

    // Makes the list when the screen has none; for every live screen.
    void rePopulateMenu();
    static void rePopulateAll();
    // Lets the list go; for every live screen.
    void clearMenu();
    static void clearAll();
    static QList<BVNewMusic*> liveScreens();

    void viewWillAppear(bool animated) override;
    QString tableViewTitleForHeaderInSection(TableView* tableView, int section) override;

protected:
    bool keepsTheMaster() const override { return false; }
};
