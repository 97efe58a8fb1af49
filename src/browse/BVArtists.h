// BVArtists: artists as text rows, the artists master at the root or the
// artists of a criterion (a genre); "All Albums" first opens every album
// (of the genre, or of the library), an artist opens its albums.
// BVGenres: the genres master; a genre opens the artists of that genre.
#pragma once

#include "BVBase.h"

// What the two text-row screens share: plain rows of one item key, a
// disclosure indicator while the index does not show, and their class's
// master made some time after start or a server change.
class BVTextRows : public BVBase {
    Q_OBJECT
public:
    static constexpr double kReleaseDelay = 0.1;

    QString cellIdentifier() const override { return QStringLiteral("ArtistCell"); }
    QString getElementForIndexPath(const IndexPath& indexPath) override;
    QString itemName4IndexPath(const IndexPath& indexPath) override;
    TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier) override;
    void configureCell(TableViewCell* cell, const IndexPath& indexPath) override;
    void notifyServerChange(const Notification& notification) override;
    void viewWillAppear(bool animated) override;
    // Attaches the class's master when the screen has no list.
    void initMasterTable();

protected:
    // key: the item key a row shows ("artist", "genre"); element: "artist_id", "genre_id".
    BVTextRows(const QString& key, const QString& element);
    Dict entry(const IndexPath& indexPath) const;
    QString rowText(const IndexPath& indexPath) const;
    void armMasterTimer();
    ZVBaseList::Action listAction();
    // The class's master, made when needed; its release; how long after a change it is made again.
    virtual ZVBaseList* master() const = 0;
    virtual void releaseMaster() const = 0;
    virtual double masterDelay() const = 0;

private:
    QString key_;
    QString element_;
};

class BVArtists : public BVTextRows {
    Q_OBJECT
public:
    static constexpr double kMasterDelay = 11.0;
    inline static const QString kClassName = QStringLiteral("BVArtists");

    // The root: the artists master.
    static BVArtists* rootScreen(const QString& title);
    // The artists of a criterion, made from the master.
    BVArtists(const QString& title, const Dict& criterion, int sortOrder);

    int numberOfRowsInSpecialSection() override { return 1; }
    void configureSpecialCell(TableViewCell* cell, const IndexPath& indexPath) override;
    bool pushout() override;
    void tableViewDidSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    ZVBaseList* master() const override;
    void releaseMaster() const override;
    double masterDelay() const override { return kMasterDelay; }

private:
    BVArtists();
    // "albumsortAlbum": albums by title rather than by year or artist.
    static bool albumsByTitle();
    bool genreJoins(bool special) const;
};

class BVGenres : public BVTextRows {
    Q_OBJECT
public:
    static constexpr double kMasterDelay = 29.0;
    inline static const QString kClassName = QStringLiteral("BVGenres");

    explicit BVGenres(const QString& title);

    void tableViewDidSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    ZVBaseList* master() const override;
    void releaseMaster() const override;
    double masterDelay() const override { return kMasterDelay; }
};
