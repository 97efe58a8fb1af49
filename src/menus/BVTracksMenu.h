// BVTracksMenu: the menu screen of the tracks of one album or playlist that
// a server menu offers, with the play-mode button and a first row that
// stands for the whole album or playlist (the parent item) and plays it in
// the mode. A track plays the parent from that track on when the player
// plays other tracks, else by itself.
// SBSpecialCell: the first row: the parent's artwork and the play text with
// the number of playable tracks.
#pragma once

#include "BVMenu.h"
#include "SBCellImage.h"

class ZVTracksMenu;

class BVTracksMenu : public BVMenu {
    Q_OBJECT
public:
    inline static const QString kClassName = QStringLiteral("BVTracksMenu");
    static constexpr int32_t kServerOrder = 0x200000;

    // initWithTitle:andCommand:andWindowFields:andParentItem: loads at once.
    BVTracksMenu(const QString& title, const Value& command, const Dict& windowFields, const Dict& parentItem);
    static void registerScreens();

    Dict parentItem() const { return parentItem_; }
    void setParentItem(const Dict& item) { parentItem_ = item; }
    ZVTracksMenu* tracksList() const;

    void createRightBarButton() override;
    void addPlayModes() override { addPlayModeStates(); }
    int numberOfRowsInSpecialSection() override;
    bool titleInTitle() const override { return false; }
    bool useTouchToPlay() const override { return true; }
    bool didShowSplashHelp(bool set) override { return didShowModeHelp(set); }
    void showSplashHelp() override { showModeHelp(); }

    int numberOfSectionsInTableView(TableView* table) override;
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& indexPath) override;
    void configureCell(TableViewCell* cell, const IndexPath& indexPath) override;
    qreal tableViewHeightForRowAtIndexPath(TableView* table, const IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath) override;
    // Plays the whole parent in the mode; nothing (logged) when the parent has no action for it.
    void specialItemActionForIndexPath(const IndexPath& indexPath) override;
    void specialItemContextMenu(const IndexPath& indexPath) override;

private:
    void playTrack(const Dict& item, const IndexPath& indexPath);

    Dict parentItem_ = Dict::null();
};

class SBSpecialCell : public SBCellImage {
    Q_OBJECT
public:
    static QString cellIdentifier() { return QStringLiteral("SBSpecialCell"); }
    static SBCellBase* produceCell();
    static qreal cellHeightForItem(const Dict& item, MenuListFields* list, ItemCellHost* menu);
    static constexpr int kShuffleTag = -10;

    using SBCellImage::SBCellImage;

    void findImageForItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    void configureAccessoryForItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    void drawItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    QString accessibilityLabel() const override;

private:
    QString trackText_;
    QString spokenTrackText_;  // with the count of playable tracks
};
