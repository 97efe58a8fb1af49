// BVPlaylists: the server's saved playlists (the playlists master, made 37 s
// after start if nothing asks before), fetched again each time the screen
// is shown after the first; a tap opens a playlist's tracks, a hold its
// context menu with a Delete entry.
#pragma once

#include "BVBase.h"

class BVPlaylists : public BVBase {
    Q_OBJECT
public:
    static constexpr double kMasterDelay = 37.0;
    static constexpr double kReleaseDelay = 0.1;
    inline static const QString kClassName = QStringLiteral("BVPlaylists");
    // The Delete entry carries the playlist's id under this key; running it
    // posts kDeleteAsked with {"playlist_id": id}.
    inline static const QString kDeletesKey = QStringLiteral("deletesPlaylist");
    inline static const QString kDeleteAsked = QStringLiteral("ZorvoPlaylistDeleteAsked");

    explicit BVPlaylists(const QString& title = QString());
    ~BVPlaylists() override;

    bool shownBefore() const { return shownBefore_; }
    void initMasterTable();

    QString cellIdentifier() const override { return QStringLiteral("PlaylistCell"); }
    QString getElementForIndexPath(const IndexPath& indexPath) override;
    QString itemName4IndexPath(const IndexPath& indexPath) override;
    TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier) override;
    void configureCell(TableViewCell* cell, const IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void viewWillAppear(bool animated) override;
    // After a deletion, the first full list says whether the server deleted it.
    void announceListNew(ZVBaseList* list) override;
    void notifyServerChange(const Notification& notification) override;
    // The server's menu for the playlist with a Delete entry (unless play is blocked).
    void createContextMenu(const Dict& criterion, const QString& itemType, const QString& itemName, const IndexPath& indexPath) override;
    // The Delete entry of a playlist's context menu.
    static Dict deleteEntry(const Value& playlistId, const QString& name);

private:
    void armMasterTimer();
    Dict entry(const IndexPath& indexPath) const;
    // The row goes at once; it comes back with a banner when the server still lists the playlist.
    void deleteAsked(const Value& playlistId);

    bool shownBefore_ = false;
    Value pendingDelete_;
    QString pendingName_;
    bool judgeDelete_ = false;
};
