// BVMusicFolder: one folder of the server's music folder: its sub-folders,
// playlist files and tracks as the server lists them. The user opens
// sub-folders and playlist files, plays, inserts or appends single tracks,
// and in a folder without sub-folders plays or adds the whole folder through
// the special row. Track rows show album covers.
#pragma once

#include "BVBase.h"
#include "BrowseRowViews.h"

class ZVMusicFolder;

class BVMusicFolder : public BVBase {
    Q_OBJECT
public:
    inline static const QString kClassName = QStringLiteral("BVMusicFolder");
    inline static const QString kCriterionInit = QStringLiteral("initWithTitle:andCriterion:andSortOrder:");
    static constexpr int kLabelTag = BrowseRowViews::kTitleTag;
    static constexpr int kCoverTag = -5;
    static constexpr int kDisclosureUpTo = 50;

    // initWithRootTitle:andCommand: (the command is not used); no title: "Music Folder".
    static BVMusicFolder* rootScreen(const QString& title);
    // initWithTitle:andCriterion:andSortOrder: the list loads at once.
    BVMusicFolder(const QString& title, const Dict& criterion, int sortOrder);
    ~BVMusicFolder() override;
    static void registerScreens();

    bool isRoot() const { return isRoot_; }
    ZVMusicFolder* folderList() const;

    void createRightBarButton() override;
    void addPlayModes() override;
    qreal bvRowHeight() const override;
    qreal bvSpecialRowHeight() const override { return 44; }
    bool titleInTitle() const override;
    QString cellIdentifier() const override { return QStringLiteral("FolderCell"); }
    int numberOfRowsInSpecialSection() override { return 1; }
    int numberOfSectionsInTableView(TableView* tableView) override;
    QString tableViewTitleForHeaderInSection(TableView* tableView, int section) override;
    TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier) override;
    void configureCell(TableViewCell* cell, const IndexPath& indexPath) override;
    void configureSpecialCell(TableViewCell* cell, const IndexPath& indexPath) override;
    qreal tableViewHeightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    // "folder_id:", "track_id:" or "playlist_id:" with the entry's id; none for other entries.
    QString getElementForIndexPath(const IndexPath& indexPath) override;
    QString itemName4IndexPath(const IndexPath& indexPath) override;

    void viewWillAppear(bool animated) override;
    void announceListNew(ZVBaseList* list) override;
    void announceImageLoaded(const QImage& image, int row, const QString& albumId) override;
    void announceTrackImageLoaded(const QImage& image, const QString& trackId, const QString& albumId) override;
    void tableViewDidSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void directPlayWithIndexPath(const IndexPath& indexPath) override;
    bool pushout() override;
    void playItemWithIndexPath(const IndexPath& indexPath);
    void singleItemPlayWithIndexPath(const IndexPath& indexPath);
    void contextMenu(const IndexPath& indexPath);

private:
    explicit BVMusicFolder(const QString& title);
    void makeList();
    Dict entryAt(const IndexPath& indexPath, int* row = nullptr) const;
    // A folder or playlist file opened on its own screen; false without an id.
    bool open(const Dict& entry);
    void showCover(View* cover, const QImage& image);
    // The folder ids of the music folder screens on the way here, this one included.
    QStringList folderIdsOnStack() const;

    bool isRoot_ = false;
};
