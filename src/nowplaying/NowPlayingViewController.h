// NowPlayingViewController: the one Now Playing screen of the process. It
// shows what the current player plays (following the player, its sync group
// and the group's master key by key), holds a circular three-page pager
// (player management, the front page with the cover and the controls, the
// playlist), sends the controls' commands, and takes the hardware volume
// keys and the remote-control events.
#pragma once

#include "Image.h"
#include "NotificationCenter.h"
#include "NowPlayingAccess.h"
#include "RemoteControl.h"
#include "ScrollViewDelegate.h"
#include "ServerAnnounce.h"
#include "Value.h"
#include "ViewController.h"
#include "ZVAnnounce.h"
#include "ZVPlayer.h"

#include <QHash>
#include <QImage>
#include <QPointer>

#include <memory>
#include <optional>

// Names are enough for these because the header only holds pointers and templates of them; a
// source that calls into one includes its header.
class BarButtonItem;
class Button;
class Control;
class ImageView;
class Label;
class NPUIArtworkView;
class MPRootView;
class NPUIFrontPageController;
class NPUIMultiPlayer;
class NPUIMultiStateButton;
class NPUIPageControl;
class NPUIPagesView;
class NPUIPlaylist;
class NPUIProgressSlider;
class NPUISlider;
class NPUIStars;
class NavigationController;
class Observable;
class Slider;
class ZVImageControl;
class ZVImageLoader;
class ZVPlayer;
class ZVSyncedFeatures;
class ZVSyncedPlaylist;
struct PropertyChange;

// The views of the screen, as its interface file places them.
struct NPMainWindowOutlets {
    // Each pointer starts null and stays so until the views are filled in, so code that can run
    // earlier has to test it. The struct owns no view: copying or dropping it deletes nothing.
    NPUIPagesView* scrollView = nullptr;
    NPUIPageControl* pageControl = nullptr;
    View* pageControlView = nullptr;
    View* volumeView = nullptr;
    Button* mainMenuButton = nullptr;
    Control* frontpageToggle = nullptr;
    View* progressOverlay = nullptr;
    View* ratingOverlay = nullptr;
    NPUIMultiStateButton* modeButton = nullptr;
    NPUIMultiStateButton* powerButton = nullptr;
    NPUIMultiStateButton* repeatButton = nullptr;
    NPUIMultiStateButton* shuffleButton = nullptr;
    Button* skipNext = nullptr;
    Button* skipPrev = nullptr;
    Button* rightButton = nullptr;
    NPUISlider* volumeControl = nullptr;
    Button* volumeUpControl = nullptr;
    Button* volumeDownControl = nullptr;
    ImageView* volumeRamp = nullptr;
    NPUIProgressSlider* progressSlider = nullptr;
    NPUIStars* ratingStars = nullptr;
    Label* lTrack = nullptr;
    Label* lArtist = nullptr;
    Label* lAlbum = nullptr;
    Label* playerName = nullptr;
    Label* elapsed = nullptr;
    Label* duration = nullptr;
    Label* lNumTracks = nullptr;
    View* landscapeOverlay = nullptr;
    View* landscapeText = nullptr;
    Label* landscapeTitle = nullptr;
    Label* landscapeArtist = nullptr;
    Label* landscapeAlbum = nullptr;
    View* landscapeBar = nullptr;
    NPUIMultiStateButton* landscapeMode = nullptr;
    Button* landscapeHomeButton = nullptr;
};

// Optional observer of what the screen shows; each hook is optional.
class ZVNowPlayingDelegate {
public:
    // Virtual, so deleting an observer through this base also runs the derived destructor.
    virtual ~ZVNowPlayingDelegate() = default;
    // The bodies are empty, not pure, so an observer implements just what it needs. The parameter
    // types must match exactly: an update_volume(double) without the override keyword would be a
    // new method, and the empty one here would run instead. An image passed by reference has to be
    // copied by an observer that needs it after the call.
    virtual void update_artwork(const Image&) {}
    virtual void update_volume(float) {}
    virtual void update_tracks_string(const QString&) {}
    virtual void update_duration(int) {}
    virtual void update_elapsed(int) {}
    virtual void update_player_name(const QString&) {}
    virtual void update_rating(float) {}
    virtual void update_use_rating(bool) {}
    virtual void update_repeat_state(const Value&) {}
    virtual void update_shuffle_state(const Value&) {}
    virtual void update_repeat_custom_image(const Image&) {}
    virtual void update_shuffle_custom_image(const Image&) {}
};

// ViewController has to stay the first base, because moc looks for the QObject there; the other
// four bases must not derive from QObject themselves.
class NowPlayingViewController : public ViewController,
                                 public NowPlayingScreenAccess,
                                 public ScrollViewDelegate,
                                 public PlayerAnnounce,
                                 public ServerAnnounce {
    Q_OBJECT
public:
    // The same three pages appear as the fixed names in ZVNowPlayingPage and as playersPage_,
    // frontPage_ and playlistPage_ below, so a change of this number has to go together with both.
    static constexpr int kNumPages = 3;
    static constexpr double kHoldDelay = 0.75;
    static constexpr double kVolumeSendInterval = 0.2;
    static constexpr double kStepRepeat = 0.2;
    static constexpr double kArtworkRetryDelay = 2.0;
    static constexpr int kArtworkRetries = 5;
    static constexpr qreal kMainControlsShift = 82;

    explicit NowPlayingViewController(QObject* parent = nullptr);
    // The body belongs in a source where ZVImageLoader is a complete type, since imageRequest_
    // deletes one and this header only declares its name. A body written here would not compile
    // wherever that type is still incomplete.
    ~NowPlayingViewController() override;

    // --- What other parts call ---------------------------------------------------------
    void goToPage(const QString& pageName) override;
    void reInit() override;
    void suspend();
    void wakeup();
    // The right bar button while it shows (the edit button), else none.
    BarButtonItem* editButton() const;
    void enableMainControls(bool enable);
    bool isVisible4NavigationController(const NavigationController* nav) const override;
    void contextMenu4Track(const Dict& track, int index);
    ViewController* getCurrentPage() const;
    // This and the next two accessors give null until the field is set. The caller gets a plain
    // pointer, which does not turn null when the object is destroyed, so it should not be kept for
    // later.
    NPUIPlaylist* playlistPage() const { return playlistPage_; }
    NPUIMultiPlayer* playersPage() const { return playersPage_; }
    MPRootView* playersRoot() const { return rootView_; }
    Image currentImage() const;
    void trashList();
    void doToggleEdit(QObject* sender);
    void remoteControlReceivedWithEvent(const RemoteControlEvent& event);
    // Skips the next system-volume change (the model set the own player's volume).
    static void beginBlockVolumeUpdates();
    // Static like its counterpart, so a caller needs no pointer to the screen, and the block
    // counts for the whole process. A path that leaves between the two calls must still reach this
    // one.
    static void endBlockVolumeUpdates();

    // The reference is const, so a caller can use the views but cannot put another view in a
    // field.
    const NPMainWindowOutlets& outlets() const { return o_; }
    QList<ViewController*> pageViewControllers() const;
    ZVNowPlayingDelegate* delegate() const { return delegate_; }
    // Only stores the pointer: ownership stays with the caller, and the previous delegate is not
    // told. The delegate is no QObject, so the field cannot clear itself; pass nullptr before the
    // delegate is destroyed.
    void setDelegate(ZVNowPlayingDelegate* delegate) { delegate_ = delegate; }
    bool useSyncedControls() const { return useSyncedControls_; }
    // Null when no player is followed and also once the followed one has been destroyed, because
    // QPointer clears itself. Test the result on each use.
    ZVPlayer* visiblePlayer() const { return visiblePlayer_.data(); }
    ZVImageControl* artwork() const { return artwork_; }
    NPUIArtworkView* mirrorImage() const { return mirrorImage_; }
    bool landscapeOverlayOn() const { return landscapeOverlayOn_; }
    // Tests: the process-wide values of the volume keys and the artwork retries.
    static void resetClassStateForTests();

    // --- The pager ------------------------------------------------------------------------
    void loadScrollViewWithPage(int slot);
    void changePage(QObject* sender);
    void fixupPageButtons(int slot);
    void scrollViewDidScroll(ScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(ScrollView* scrollView) override;
    // After the indicator's own scroll, the next swipe moves the indicator again.
    void scrollViewDidEndScrollingAnimation(ScrollView*) override { pageControlUsed_ = false; }
    // The width of one page (the pager's).
    qreal pageWidth() const;

    // --- Following the current player ----------------------------------------------
    void registerObservers();
    void registerSyncObservers(ZVPlayer* player);
    // Has to undo exactly what registerSyncObservers() set up. By the time it runs the player may
    // be in another group, so the objects remembered in the three observed pointers count, not the
    // ones a new lookup would give.
    void unregisterSyncObservers(ZVPlayer* player);
    void unregisterObservers(ZVPlayer* player);
    void update_all();
    // The player whose transport is shown, and what volume, mute and power act on.
    ZVPlayer* mainPlayer() const;
    ZVSyncedFeatures* syncSource() const;
    void zvSettingChanged(const Notification& notification);
    void announcePlayerChange(ZVPlayer* player) override;
    void announcePlayerRemoved(ZVPlayer* player) override;
    void announcePlayerAdded(ZVPlayer* player) override;
    void announcePlayersReordered() override;
    void notifyServerChange(const Notification& notification) override;
    void finalizeArtworkUpdate(const QImage& image);

    // --- The controls' actions -------------------------------------------------------------
    void doPlayPause(NPUIMultiStateButton* button);
    void doSkip(Button* button);
    void doPower(NPUIMultiStateButton* button);
    void doMute(NPUISlider* slider);
    void doRepeat(NPUIMultiStateButton* button);
    void doShuffle(NPUIMultiStateButton* button);
    void doVolume(NPUISlider* slider);
    void sendVolume(float v);
    void doVolumeUp();
    void doVolumeDown();
    void gotoTime(Slider* slider);
    void starsSelected(NPUIStars* stars);
    void avVolumeChanged(const Notification& notification);
    // Static, as is the shuffle variant: no field of the screen can enter the wording, so the
    // caller has to pass in both the state and the custom value.
    static QString accLabelRepeat(int state, const Value& custom);
    static QString accLabelShuffle(int state, const Value& custom);
    void customRepeatShuffle(const Value& description, const QString& name);

    // --- Gestures, landscape -------------------------------------------------------------
    void goHome(Control* sender, const Event* event);
    void goBack(Control* sender, const Event* event);
    void triggerContextMenu(Control* sender, const Event* event);
    void doToggleOverlays();
    void toggleLandscapeOverlay();
    void landscapeHome();
    void layoutOrientationApprearance();
    void layoutMainArtwork();
    void setMainMenuLabel();

    // --- Life cycle ---------------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) override;
    void didRotateFromInterfaceOrientation(Orientation from) override;

private:
    using Handler = void (NowPlayingViewController::*)(ZVPlayer*, const PropertyChange*);
    // The table holds pointers to members and no object, so an entry has to be called on an
    // instance, as in (this->*handler)(player, change). A method can be entered only if it has
    // exactly the Handler signature; update_all(), for example, does not fit.
    static const QHash<QString, Handler>& handlers();
    // The observed object arrives as a plain QObject because players are not the only things
    // observed. It has to be cast, and the result tested, before it is used as a ZVPlayer.
    void dispatch(QObject* observed, const PropertyChange& change);
    // The same thing is passed in two roles: object is what the keys are observed on, identity is
    // its QObject side, the type that dispatch() receives and that the observed pointers below can
    // hold.
    void observe(Observable* object, QObject* identity, const QStringList& keys);
    void stopObserving(Observable* object, const QStringList& keys);
    ZVSyncedPlaylist* groupOf(ZVPlayer* player) const;
    int volumeLevel(ZVPlayer* player) const;
    QString powerTargetName(ZVPlayer* player) const;
    void installButtonStates();
    void startSecondsTimer();
    void secondsTrigger();
    // Takes neither sender nor event, unlike goHome(), so it can run after the touch event is
    // gone. The same holds for doContextMenu() and triggerContextMenu().
    void doGoHome();
    void doContextMenu();
    void showSplashHelp();
    void showCover(const Image& image, bool withMirror);
    void loadArtwork(ZVPlayer* player);
    void customImageLoaded(const QString& name, const QImage& image);
    void stepVolume(bool up);
    ZVPlayer* ownPlayer() const;
    ZVPlayer* transportTarget() const;
    void setSpokenPower(const QString& mode, ZVPlayer* player);
    void makeNavigationBarOpaque();

    // The methods from here to update_artwork() share the Handler signature. The change is a
    // pointer where dispatch() has a reference, so the type admits a call with no change at hand,
    // and a handler should test it before reading it. Some names also occur in
    // ZVNowPlayingDelegate, with other parameters; the screen does not derive from that class, so
    // neither overrides the other.
    void update_name(ZVPlayer* p, const PropertyChange* c);
    void update_playlist_tracks(ZVPlayer* p, const PropertyChange* c);
    void update_playlist_cur_index(ZVPlayer* p, const PropertyChange* c);
    void update_timestamp(ZVPlayer* p, const PropertyChange* c);
    void update_duration(ZVPlayer* p, const PropertyChange* c);
    void update_time(ZVPlayer* p, const PropertyChange* c);
    void update_mode(ZVPlayer* p, const PropertyChange* c);
    void update_useTrackStat(ZVPlayer* p, const PropertyChange* c);
    void update_rating(ZVPlayer* p, const PropertyChange* c);
    void update_shuffle(ZVPlayer* p, const PropertyChange* c);
    void update_repeat(ZVPlayer* p, const PropertyChange* c);
    void update_volume(ZVPlayer* p, const PropertyChange* c);
    void update_digitalVolumeControl(ZVPlayer* p, const PropertyChange* c);
    void update_volFeatures(ZVPlayer* p, const PropertyChange* c);
    void update_mute(ZVPlayer* p, const PropertyChange* c);
    void update_power(ZVPlayer* p, const PropertyChange* c);
    void update_playerCount(ZVPlayer* p, const PropertyChange* c);
    void update_master(ZVPlayer* p, const PropertyChange* c);
    void update_syncedPlaylist(ZVPlayer* p, const PropertyChange* c);
    void update_currentTrack(ZVPlayer* p, const PropertyChange* c);
    void update_artwork(ZVPlayer* p, const PropertyChange* c);

    // NPMainWindow can reach every private member through this, including o_, which outsiders only
    // see as const through outlets().
    friend class NPMainWindow;
    NPMainWindowOutlets o_;
    // An entry turns null when its page is destroyed, but the list keeps its length, so the
    // indexes of the other pages do not shift. Test an entry before using it.
    QList<QPointer<ViewController>> pages_;
    // These typed pointers do not clear themselves as the entries of pages_ do. Whoever replaces a
    // page has to update both places.
    NPUIMultiPlayer* playersPage_ = nullptr;
    MPRootView* rootView_ = nullptr;
    NPUIFrontPageController* frontPage_ = nullptr;
    NPUIPlaylist* playlistPage_ = nullptr;
    BarButtonItem* editItem_ = nullptr;
    ZVImageControl* artwork_ = nullptr;
    NPUIArtworkView* mirrorImage_ = nullptr;
    // Marks a scroll started by the page indicator. scrollViewDidEndScrollingAnimation() clears
    // it; if it stayed set, later swipes would no longer move the indicator.
    bool pageControlUsed_ = false;
    QPointer<ZVPlayer> visiblePlayer_;
    // What each key list is observed on now.
    QPointer<QObject> groupObserved_;
    // Each list has its own pointer because the three can be observed on different objects, and
    // one can move while the others stay. A pointer that has become null means that its object is
    // gone and there is nothing left to stop observing.
    QPointer<QObject> volumeObserved_;
    QPointer<QObject> transportObserved_;
    bool useSyncedControls_ = true;
    // Assigning a new loader destroys the previous one, so the screen holds at most one request at
    // a time.
    std::unique_ptr<ZVImageLoader> imageRequest_;
    int picSize_ = 320;
    QString powerIconName_;
    Orientation orientation_ = Orientation::Portrait;
    bool landscapeOverlayOn_ = true;
    bool editing_ = false;
    // The touch of the press on the main-menu button or the front page; cleared once the hold acted.
    std::optional<quint64> pressTouch_;
    // Looking up a missing name with value() gives an empty string here and a default Image in the
    // next table, so a caller that must tell a missing entry from an empty one has to use
    // contains().
    QHash<QString, QString> customIcons_;
    QHash<QString, Image> customImages_;
    ZVNowPlayingDelegate* delegate_ = nullptr;
    // Becomes null if the slider is destroyed while a volume is still pending, so delayed work has
    // to test it. Code that uses it needs the full NPUISlider type.
    QPointer<NPUISlider> pendingVolumeSlider_;
};
