// BVBase: the base of every browse screen and of the menu screen. A plain
// table whose sections follow its list model's sections (27 table sections,
// 28 with a special first section) with a section index; the reaction to list
// events (reload, opening a single entry by itself, the cache-progress overlay
// of master lists, the error banner); dropping its list when the current
// server changes; the stored play mode; switching to Now Playing; context
// menus; and the two looks (normal, and inside the player-management page).
// What a screen lists and what a tap does are its subclass's.
#pragma once

#include "BVFundament.h"
#include "Image.h"
#include "NPUIMultiStateButton.h"
#include "ServerAnnounce.h"
#include "Value.h"
#include "ZVAnnounce.h"
#include "NowPlayingAccess.h"
#include "ZVBaseList.h"
#include "ZVCacheProgress.h"

#include <QPointer>

#include <initializer_list>

#include <memory>

class BVTableView;
class NavigationController;

class BVBase : public BVFundament,
               public ListAnnounce,
               public ServerAnnounce,
               public ZVCacheProgressDelegate,
               public BVDirectPlay,
               public BVBackOut {
    Q_OBJECT
public:
    static constexpr int kLetterSections = 27;
    static constexpr qreal kRowHeight = 46;
    static constexpr int kMinRowsForIndex = 51;
    static constexpr int kTitleInHeaderUpTo = 50;  // rows up to which the title heads the first section
    static constexpr int kSpecialLabelTag = -2;
    static constexpr int kSpecialImageTag = -3;
    static constexpr int kErrorBannerTag = -4709;
    static constexpr qreal kStatusBarHeight = 20;
    static constexpr double kBackOutDelay = 0.1;
    static constexpr double kSplashHelpDelay = 1.0;
    static constexpr double kDeselectDelay = 0.3;
    static constexpr double kCleanupDeselectDelay = 0.5;
    inline static const QString kSpecialCellIdentifier = QStringLiteral("SpecialCell");
    inline static const QString kLoad = QStringLiteral("load");
    inline static const QString kAdd = QStringLiteral("add");
    inline static const QString kInsert = QStringLiteral("insert");

    explicit BVBase(TableView::Style style = TableView::Style::Plain, QObject* parent = nullptr);
    ~BVBase() override;

    // --- What the screen shows ------------------------------------------------------

    QString title() const { return ViewController::title(); }
    void setTitle(const QString& title) override;
    Dict criterion() const { return criterion_; }
    void setCriterion(const Dict& criterion) { criterion_ = criterion; }
    int sortOrder() const { return sortOrder_; }
    void setSortOrder(int sortOrder) { sortOrder_ = sortOrder; }
    bool isModal() const { return isModal_; }
    void setIsModal(bool modal) { isModal_ = modal; }
    bool isMaster() const { return isMaster_; }
    bool offsetItem() const { return offsetItem_; }
    bool dataInvalid() const { return dataInvalid_; }
    bool didAppear() const { return didAppear_; }
    bool popout() const { return popout_; }

    // The list model: owned, or (for a master) shared with its class.
    ZVBaseList* myList() const { return list_.data(); }
    void setList(std::unique_ptr<ZVBaseList> list);
    void setSharedList(ZVBaseList* master);
    // count: the items the list holds; numentries: the server's total (-1 before the first reply); 0 without a list.
    int count() const;
    int numentries() const;

    ZVCacheProgress* cacheProgress() const { return myCacheProgress_.data(); }
    NPUIMultiStateButton* playModeButton() const { return playModeButton_.data(); }

    // --- The look ------------------------------------------------------------------------

    virtual qreal bvRowHeight() const { return kRowHeight; }
    virtual qreal bvSpecialRowHeight() const { return bvRowHeight(); }
    virtual TableViewCell::SeparatorStyle separatorStyle() const { return TableViewCell::SeparatorStyle::SingleLine; }
    virtual QString cellIdentifier() const { return QStringLiteral("Cell"); }
    virtual int minRowsForIndex() const { return kMinRowsForIndex; }
    virtual QString playmodeKey() const { return QStringLiteral("playmode"); }
    // The 27 index letters "#", "A" ... "Z".
    static const QStringList& indexElements();
    // Inside the player-management page the screen takes the darker look.
    bool isInPlayerManagementPage() const;
    QColor bvBackgroundColor() const;
    QColor bvTextColor() const;
    QColor bvLightTextColor() const;
    QColor bvSeparatorColor() const;
    // A new chevron image view inside the page; none outside it.
    View* bvAccessoryView() const;
    // The image itself; inside the page a light copy of the same shape.
    Image bvMenuImage(const Image& image) const;
    static Image recolouredForDarkBackground(const Image& image);
    static Image shuffleImage();

    // --- Hooks of the subclasses -------------------------------------------------------

    virtual int numberOfRowsInSpecialSection() { return 0; }
    virtual TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier);
    // Both kinds of row come here; subclasses hand the special row to configureSpecialCell.
    virtual void configureCell(TableViewCell* cell, const IndexPath& indexPath);
    virtual void configureSpecialCell(TableViewCell* cell, const IndexPath& indexPath);
    virtual TableViewCell* specialTableviewCellWithReuseIdentifier(const QString& identifier);
    // The row's item as "key:value" ("album_id:12"); empty: none.
    virtual QString getElementForIndexPath(const IndexPath&) { return QString(); }
    virtual QString getAlbumElementForIndexPath(const IndexPath&) { return QString(); }
    virtual QString itemName4IndexPath(const IndexPath&) { return QString(); }
    virtual QString getMenuId() { return QString(); }
    // Pushes the single entry's screen; true when something was pushed.
    virtual bool pushout() { return false; }
    virtual void addPlayModes() {}
    virtual bool titleInTitle() const;
    // Whether the context-menu tutorial was shown (with set: now it has been);
    // once per run for all screens, never again once stored.
    virtual bool didShowSplashHelp(bool set);
    virtual void showSplashHelp();
    static void resetTutorialForTests();
    static void resetModeTutorialForTests();

    // --- The table -----------------------------------------------------------------------

    int numberOfSectionsInTableView(TableView* tableView) override;
    int tableViewNumberOfRowsInSection(TableView* tableView, int section) override;
    QStringList sectionIndexTitlesForTableView(TableView* tableView) override;
    int tableViewSectionForSectionIndexTitle(TableView* tableView, const QString& title, int index) override;
    QString tableViewTitleForHeaderInSection(TableView* tableView, int section) override;
    bool tableViewHasSectionForKey(const QString& key) const;
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    // Special rows only: without a special section the table's fixed height serves (-1).
    qreal tableViewHeightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    // The list section a table section shows; -1 for the special section.
    int listSection(int tableSection) const;
    ZVListPath listPath(const IndexPath& indexPath) const;
    // Configures every visible cell again.
    void redrawView();

    // --- List events ---------------------------------------------------------------------

    void announceListNew(ZVBaseList* list) override;
    void announceListComplete(ZVBaseList* list) override;
    void refreshView(int mode);
    void notifyServerChange(const Notification& notification) override;
    void ZVCacheProgressWillDismiss(ZVCacheProgress* overlay) override;

    // --- Play ---------------------------------------------------------------------------

    QString playMode() const;
    // The next mode, stored; the special row is drawn again.
    virtual void togglePlayMode(QObject* sender = nullptr);
    // The mode that follows: "load", "add", "insert" round; under party mode's play block only "add" and "insert".
    static QString nextPlayMode(const QString& mode, bool blockPlay);
    // playing: a play command was just sent. Shows Now Playing when the mode
    // plays (or playing) and "autoNowPlaying" is on.
    void switchOnPlay(bool playing = false);
    virtual void specialItemActionForIndexPath(const IndexPath& indexPath);
    QString specialItemTrackText(bool plays) const;
    void artworkPlay(Control* control);
    void directPlay(Control* control);
    void directPlayWithIndexPath(const IndexPath& indexPath) override;
    void deselectCell(TableViewCell* cell);
    void cleanupDeselectCell(TableViewCell* cell);

    // --- Navigation ---------------------------------------------------------------------

    void backOut() override;
    void showNowPlaying(QObject* sender) override;
    void pop2NowPlaying();
    void dismissMe();

    // --- Context menus ------------------------------------------------------------------

    // By the criterion's first key among "track_id", "album_id", "artist_id",
    // "genre_id", "year", "playlist_id" (the screen's own criterion when none is given).
    QString levelTitle(const Dict& criterion = Dict::null()) const;
    QString itemType(const Dict& criterion = Dict::null()) const;
    virtual void contextMenu(const IndexPath& indexPath);
    virtual void specialItemContextMenu(const IndexPath& indexPath);
    void createTrackInfoMenu(const IndexPath& indexPath);
    void createContextMenu(const Dict& criterion, const IndexPath& indexPath);
    virtual void createContextMenu(const Dict& criterion, const QString& itemType, const QString& itemName, const IndexPath& indexPath);
    void showContextMenu(ViewController* menu, const IndexPath& indexPath);

    // --- View life ------------------------------------------------------------------------

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(Orientation from) override;
    void setTitleInBar();
    void showSpinner();

protected:
    void setOffsetItem(bool offset) { offsetItem_ = offset; }
    void setIsMaster(bool master) { isMaster_ = master; }
    void setPopout(bool popout) { popout_ = popout; }
    // The subclass's play-mode button (the screen keeps it).
    void setPlayModeButton(NPUIMultiStateButton* button) { playModeButton_ = button; }
    // The list goes: cleared and cancelled when it is the screen's own.
    void dropList();
    // The play-mode tutorial: once per run for the screens that show it, never again once stored.
    static bool didShowModeHelp(bool set);
    void showModeHelp();
    // Inside the player-management page the table keeps clear of the page's controls.
    void adaptContentInsets();

    // --- What the screens with a play mode share ------------------------------------------

    // The right bar: the play-mode button (32 by 32) at the left of a 95 by
    // 32 box, the Now Playing button at its right end; then addPlayModes.
    void createPlayModeBar();
    // The button's states "load" (left out under party mode's play block),
    // "add" and "insert", each toggling the mode; it shows the stored mode,
    // else "add" under the block and "load" otherwise.
    void addPlayModeStates();
    // The mode shown, else the one the button would start with.
    QString playModeOrDefault() const;
    // The special row's label by the mode ("Play all", "Play shuffled",
    // "Add All"); the shuffle mark as its accessory while shuffled play is
    // offered and shuffleMark allows it, else no accessory.
    void showPlayAllText(TableViewCell* cell, bool shuffleMark);
    // The special row's cell configured again, when the screen shows one.
    void redrawSpecialRow();
    // An album's cover arrived: the visible rows tagged with its id show it
    // in their image control tagged coverTag.
    void showCoverInRows(const QImage& image, const QString& albumId, int coverTag);
    // A letter's section holds rows; in the server's order any row counts,
    // and up to 50 rows there are no letter sections.
    bool hasListSectionForKey(const QString& key) const;
    // A list section's header by the list's order: its letter in one of the letter orders given (when the
    // letter has rows), the server's own key in the server's order, else none.
    QString sectionTitleByOrder(int listSection, std::initializer_list<int32_t> letterOrders) const;
    // The row of a control inside a cell, and the cell; none outside the table.
    TableViewCell* rowCell(Control* control, IndexPath* path);
    // The row shows its selection and is deselected again shortly.
    void showTouched(TableViewCell* cell, const IndexPath& path);
    // Hears the cover service's events of these bits (4 images, 8 track images), registered once.
    void registerForImages(uint32_t events);
    // The table's width, 320 before the view is loaded.
    qreal tableWidth() const;

private:
    const QList<ZVIndexElement>* sections() const;
    NavigationController* navigation() const;
    PlayerManagementNavigation* pageNavigation() const;
    void showCacheProgress(ZVBaseList* list);
    void showErrorBanner();
    void endEditForReload();
    void setContentOpaque(TableViewCell* cell, bool opaque);
    qreal overlayOffset() const;

    Dict criterion_ = Dict::null();
    int sortOrder_ = 0;
    bool offsetItem_ = false;
    bool isMaster_ = false;
    bool dataInvalid_ = false;
    bool isModal_ = false;
    bool popout_ = false;
    bool didAppear_ = false;
    bool doPushOut_ = false;
    bool suppressCacheProgress_ = false;
    QPointer<NPUIMultiStateButton> playModeButton_;
    std::unique_ptr<ZVBaseList> ownedList_;
    QPointer<ZVBaseList> list_;
    QPointer<ZVCacheProgress> myCacheProgress_;
    uint32_t imageEvents_ = 0;
};
