// ZVMainMenuTabs: the main menu as the shell's tabs: the registry's items
// under "myMusic" and "home", in the user's saved order, one navigation
// controller per item id, kept across rebuilds; rebuilt whenever the main
// menu changes; the open tab stored and re-opened with Now Playing on it,
// also when it only arrives with the server's items after launch; the tab
// icons by id, cached, or fetched from a server item's icon address.
#pragma once

#include "Image.h"
#include "MainMenuTabs.h"
#include "NavigationController.h"
#include "NavigationControllerDelegate.h"
#include "Value.h"
#include "ZVAnnounce.h"
#include "ZVPlumexButton.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class ViewController;

class ZVMainMenuTabs final : public QObject,
                             public MainMenuTabs,
                             public MenuAnnounce,
                             public ListAnnounce,
                             public NavigationControllerDelegate {
    Q_OBJECT
public:
    static constexpr int kPlumexTag = 33430;
    static constexpr int kMoreIndex = 4;
    static constexpr int kManyTabs = 10;
    static inline const QStringList kDefaultOrder = {QStringLiteral("myMusicArtists"), QStringLiteral("myMusicAlbums"),
                                                     QStringLiteral("iradios"), QStringLiteral("ZorvoHelp")};

    explicit ZVMainMenuTabs(MainMenuHost& host, QObject* parent = nullptr);
    ~ZVMainMenuTabs() override;

    // MainMenuTabs
    void registerBuiltInItems() override;
    void createMainMenuModel() override;
    // A saved tab that the main menu does not hold yet is kept: Now Playing
    // shows on the tab at hand meanwhile, and the first build that has the
    // tab opens it with Now Playing on it. Picking a tab, or leaving that Now
    // Playing screen, gives it up; until then it is the tab state stored.
    void makeMainMenu(const QString& tabId) override;
    void followMenuChanges() override;
    void storeTabState() override;

    // The items of the main menu in tab order (sorted, then the saved order first).
    static List sortedMainMenuItems();
    // compareMainMenuItems: a's sort key against b's (-1, 0, 1), for a stable sort.
    static int compareMainMenuItems(const Dict& a, const Dict& b);
    // The navigation controller of one tab, or none when the item yields no screen.
    NavigationController* makeMainMenuEntryFromNode(const Dict& item);

    // Icons.
    Image findMainMenuIcon(const Dict& item);
    Image loadArtwork4Item(const Dict& item);
    void invalidateMenu4Key(const QString& id);
    void announceImageLoaded(const QImage& image, int row, const QString& idOrAddress) override;

    // Menu events: gathered, and applied together at the next pass of the
    // run loop, so that a pushed change never waits for the tabs to be rebuilt.
    void announceMenuChanged(const List& changedNodes) override;
    void applyMenuChanges();
    bool hasPendingMenuChanges() const { return changesPending_; }

    // Shell and navigation delegate.
    bool tabBarControllerShouldSelectViewController(TabShell* shell, ViewController* controller) override;
    void tabBarControllerDidSelectViewController(TabShell* shell, ViewController* controller) override;
    void tabBarControllerDidEndCustomizingViewControllers(TabShell* shell, const QList<ViewController*>& controllers, bool changed) override;
    void navigationControllerWillShowViewController(NavigationController* navigation, ViewController* shown, bool animated) override;

    // What tests look at.
    NavigationController* cachedTab(const QString& id) const { return tabCache_.value(id).data(); }
    QStringList cachedIds() const { return tabCache_.keys(); }
    ZVPlumexButton* moreButton() const { return plumex_.data(); }
    QString openTabId() const;

private:
    TabShell* shell() const { return host_.tabBarController(); }
    QString idOfController(const ViewController* controller) const;
    void setUpMoreList();
    void showSavedTab(int index, const QList<ViewController*>& tabs);
    bool nowPlayingShows() const;
    void dropPendingTab();
    void takeNowPlayingOffItsStack();

    MainMenuHost& host_;
    QHash<QString, QPointer<NavigationController>> tabCache_;
    QHash<QString, QPointer<ViewController>> screenCache_;
    QSet<QString> iconRefresh_;
    QHash<QString, List> waitingIcons_;  // icon address -> items waiting for it
    bool imagesRegistered_ = false;
    bool changesPending_ = false;
    bool completeChangePending_ = false;
    QSet<QString> changedNodes_;
    QPointer<ZVPlumexButton> plumex_;
    QString pendingTab_;               // the saved tab still to open
    bool nowPlayingStandsIn_ = false;  // shown on another tab in its place
};
