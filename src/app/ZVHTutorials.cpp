/*
 * Plays four first-use tutorials as timed scripts in which steps fade and move named pictures and
 * texts. The constructors map step names to methods, buildParts places the parts, viewDidLoad sets
 * the look before the first step, and showIntroPage opens the run and is where Back returns. Main
 * steps follow one another through nextMain, or through setNext, a chain of sub calls and a
 * closing armNext; the run ends in lastStep. Because Next can cut a step short at any moment,
 * steps give target opacities and absolute centres instead of offsets from where the last step
 * stopped. registerScreens makes the four classes known to ScreenClasses by name.
 */
#include "ZVHTutorials.h"

#include "AppStateKeys.h"
#include "Color.h"
#include "ScreenClasses.h"

namespace {
using Kind = TutorialPicture::Kind;

// Parts named "Black" are filled with this dark blue; the dark fill marks the page in front and
// the grey one a page waiting at the side.
const QColor kDark = Color::rgb255(23, 59, 102);
const QColor kGrey = Color::rgb255(165, 175, 188);
const QColor kRow = Color::rgb255(117, 163, 217);
// One size for every hand, so a given centre puts the hand at the same distance from its target in
// each tutorial.
const Size kHand(44, 64);

// Joins the parts with newlines. Empty parts count: {"a", "", "b"} gives "a", a blank line and
// "b", which the texts below use to push a sentence down or to set off a heading. The joined
// string is what goes to tr, so changing a single line changes the whole translation key.
QString lines(std::initializer_list<const char*> parts)
{
    QStringList out;
    for (const char* p : parts)
        out << QString::fromUtf8(p);
    return out.join(u'\n');
}
}

// --- Now Playing ----------------------------------------------------------------------------------

ZVHNowPlaying::ZVHNowPlaying(QObject* parent) : ZVHBase(parent)
{
    // These names must match, letter for letter, the strings that nextMain and sub pass further
    // down, since a step is found by its name. The last two are sub-steps of showPlaylistPage and
    // never become the target of Next.
    addStep(QStringLiteral("showCoverPage"), [this] { showCoverPage(); });
    addStep(QStringLiteral("showPlayersPage"), [this] { showPlayersPage(); });
    addStep(QStringLiteral("showPlaylistPage"), [this] { showPlaylistPage(); });
    addStep(QStringLiteral("showPlaylistPage1"), [this] { showPlaylistPage1(); });
    addStep(QStringLiteral("showPlaylistPage2"), [this] { showPlaylistPage2(); });
}

// Being static, this hides the base's helpKey and does not override it. The base's key() names its
// own helpKey, so it would still return the base's key if a tutorial left key() as inherited.
QString ZVHNowPlaying::helpKey() { return AppStateKey::nowPlayingHelp; }

void ZVHNowPlaying::buildParts()
{
    // The phone stays in the middle while the strips pass it: 124 wide around x 160, it spans 98
    // to 222, and a 92 wide strip centred at 160 fits inside.
    addPicture(QStringLiteral("imgiPhone"), Kind::Phone, Point(160, 273), Size(124, 250));
    // Strip centres lie 102 apart (58, 160, 262), which leaves a gap of 10 between strips of width
    // 92. Turning a page therefore means adding or subtracting 102 for all of them. Each page
    // exists twice at the same centre, grey and dark, so a page is brought forward by fading its
    // dark copy; both copies must move together or they come apart.
    const Size strip(92, 170);
    addPicture(QStringLiteral("imgPlayersGrey"), Kind::Panel, Point(58, 273), strip, tr("Players"), kGrey);
    addPicture(QStringLiteral("imgPlayersBlack"), Kind::Panel, Point(58, 273), strip, tr("Players"), kDark);
    addPicture(QStringLiteral("imgCoverGrey"), Kind::Panel, Point(160, 273), strip, tr("Cover"), kGrey);
    addPicture(QStringLiteral("imgCoverBlack"), Kind::Panel, Point(160, 273), strip, tr("Cover"), kDark);
    addPicture(QStringLiteral("imgPlaylistGrey"), Kind::Panel, Point(262, 273), strip, tr("Playlist"), kGrey);
    addPicture(QStringLiteral("imgPlaylistBlack"), Kind::Panel, Point(262, 273), strip, tr("Playlist"), kDark);
    addPicture(QStringLiteral("imgHand"), Kind::Hand, Point(28, 418), kHand);
    // All texts of this tutorial share one frame, so a step has to fade the old text out when it
    // fades the new one in, or the two would overprint.
    const Rect text(12, 14, 296, 150);
    addText(QStringLiteral("textIntro"),
            tr(lines({"You enter Kalvex VYX on NowPlaying.", "Here you", " - see what's playing", " - control and select players",
                      " - manage the playlist"})
                   .toUtf8()),
            text);
    addText(QStringLiteral("textCover"),
            tr(lines({"NowPlaying has three pages. You can horizontally move these pages in and out.",
                      "The center view shows the current track's cover art."})
                   .toUtf8()),
            text);
    addText(QStringLiteral("textPlayers"),
            tr(lines({"On the left there's the MultiPlayer page. Here you", " - choose and synchronize players", " - access more player settings"})
                   .toUtf8()),
            text);
    addText(QStringLiteral("textPlaylist"),
            tr(lines({"On the right, there is the current playlist. Here you can", " - select, delete and rearrange tracks",
                      " - save the playlist", " - get context information for songs"})
                   .toUtf8()),
            text);
}

void ZVHNowPlaying::viewDidLoad()
{
    view()->setBackgroundColor(pageColor());
    // The look that is on screen before the intro step runs: the phone with the cover strip and no
    // text. It is set without animation so that nothing is seen fading away as the page opens.
    atOnce({hide("imgHand"), hide("imgPlayersBlack"), hide("imgPlayersGrey"), hide("imgPlaylistBlack"), hide("imgPlaylistGrey"),
            hide("textIntro"), hide("textCover"), hide("textPlayers"), hide("textPlaylist"), hide(kBack)});
    // Listed in the order in which the steps show them, so that the label reads like the tutorial
    // plays.
    setAccessibleTexts({"textIntro", "textCover", "textPlayers", "textPlaylist"});
    ZVHBase::viewDidLoad();
}

void ZVHNowPlaying::showIntroPage()
{
    // Back can lead here from a later step, with the strips shifted by a page, so their centres
    // are given again although buildParts has already set them. Opacity and centre are separate
    // changes, which is why imgHand appears twice in the list.
    animate(0.5, {hide(kBack), show(kNext), hide("imgHand"), hide("imgPlayersBlack"), hide("imgPlayersGrey"), hide("imgPlaylistBlack"),
                  hide("imgPlaylistGrey"), hide("textCover"), show("textIntro"), hide("textPlayers"), hide("textPlaylist"),
                  moveTo("imgHand", 28, 418), moveTo("imgPlayersBlack", 58, 273), moveTo("imgPlayersGrey", 58, 273),
                  moveTo("imgCoverBlack", 160, 273), moveTo("imgCoverGrey", 160, 273), moveTo("imgPlaylistBlack", 262, 273),
                  moveTo("imgPlaylistGrey", 262, 273)});
    // The hand comes in late, from 4.5 to 5.5 seconds, to leave time for reading the text and
    // still be fully visible when the cover page follows at 7.
    animate(1, 4.5, {show("imgHand")});
    nextMain(QStringLiteral("showCoverPage"), 7);
}

void ZVHNowPlaying::showCoverPage()
{
    // The hand is shown again because Next may be pressed before the intro's delayed fade at 4.5
    // seconds has begun; without this the drag that follows would have no hand.
    animate(0.5, {show("imgHand"), show("textCover"), show("imgPlayersGrey"), show("imgPlaylistGrey"), show(kBack), hide("textIntro")});
    // Takes the hand to x 95, the left end of its stroke, ready for the drag to the right in
    // showPlayersPage.
    animate(1, 0.5, {moveTo("imgHand", 95, 320)});
    nextMain(QStringLiteral("showPlayersPage"), 8);
}

// Shows a swipe to the right: the hand goes from 95 to 155 while the strips move by one page, 58
// to 160, 160 to 262 and 262 to 364. The dark cover fades and leaves its grey copy, while the dark
// players strip fades in as it reaches the middle. The playlist strip, now two pages from the
// centre, is hidden.
void ZVHNowPlaying::showPlayersPage()
{
    animate(0.5, {hide("textCover"), show("textPlayers"), hide("imgCoverBlack"), show("imgPlayersBlack"), show(kBack),
                  moveTo("imgHand", 155, 320), moveTo("imgPlayersBlack", 160, 273), moveTo("imgPlayersGrey", 160, 273),
                  moveTo("imgCoverBlack", 262, 273), moveTo("imgCoverGrey", 262, 273), moveTo("imgPlaylistBlack", 364, 273),
                  moveTo("imgPlaylistGrey", 364, 273), hide("imgPlaylistGrey")});
    nextMain(QStringLiteral("showPlaylistPage"), 9);
}

// Reaching the playlist from the players page takes two swipes to the left, split over three
// methods. This one does the first, back to the cover; showPlaylistPage1 returns the hand to the
// right without moving a strip; showPlaylistPage2 does the second. The gaps of 0.8 seconds are
// longer than the 0.5 second movements, so each stroke ends before the next begins.
void ZVHNowPlaying::showPlaylistPage()
{
    animate(0.5, {hide("textPlayers"), show("textPlaylist"), show("imgCoverBlack"), hide("imgPlayersBlack"), moveTo("imgHand", 95, 320),
                  moveTo("imgPlayersBlack", 58, 273), moveTo("imgPlayersGrey", 58, 273), moveTo("imgCoverBlack", 160, 273),
                  moveTo("imgCoverGrey", 160, 273), moveTo("imgPlaylistBlack", 262, 273), moveTo("imgPlaylistGrey", 262, 273),
                  show("imgPlaylistGrey")});
    // No new main step: the sub-steps run whatever the user did.
    sub(QStringLiteral("showPlaylistPage1"), 0.8);
}

void ZVHNowPlaying::showPlaylistPage1()
{
    // Only the hand moves here, as a finger lifted and set down again for another stroke would;
    // the strips must stay still or the page would seem to swipe back.
    animate(0.5, {moveTo("imgHand", 155, 320)});
    sub(QStringLiteral("showPlaylistPage2"), 0.8);
}

void ZVHNowPlaying::showPlaylistPage2()
{
    // The second swipe takes 102 off each centre once more: players from 58 to -44, cover from 160
    // to 58, playlist from 262 to 160. The grey cover is left visible at the side and the dark
    // playlist strip takes the middle.
    animate(0.5, {hide("imgCoverBlack"), hide("imgPlayersBlack"), hide("imgPlayersGrey"), show("imgPlaylistBlack"), moveTo("imgHand", 95, 320),
                  moveTo("imgPlayersBlack", -44, 273), moveTo("imgPlayersGrey", -44, 273), moveTo("imgCoverBlack", 58, 273),
                  moveTo("imgCoverGrey", 58, 273), moveTo("imgPlaylistBlack", 160, 273), moveTo("imgPlaylistGrey", 160, 273)});
    lastStep();
}

// --- Context menus ----------------------------------------------------------------------------------

ZVHContext::ZVHContext(QObject* parent) : ZVHBase(parent)
{
    addStep(QStringLiteral("showPress"), [this] { showPress(); });
    addStep(QStringLiteral("showContextMenu"), [this] { showContextMenu(); });
}

QString ZVHContext::helpKey() { return AppStateKey::contextmenuHelp; }

void ZVHContext::buildParts()
{
    // The table and the menu have the same size, and the menu waits, hidden, 180 to the right, so
    // that showContextMenu can slide one out and the other in. The captions carry one entry per
    // line.
    addPicture(QStringLiteral("imgTable"), Kind::Panel, Point(160.5, 230.5), Size(240, 180),
               tr(lines({"Album One", "Album Two", "Album Three", "Album Four"}).toUtf8()));
    addPicture(QStringLiteral("imgContextMenu"), Kind::Panel, Point(340.5, 230.5), Size(240, 180),
               tr(lines({"Play Item", "Play Next", "Add to End"}).toUtf8()), Color::rgb255(226, 236, 250));
    // Three rings of 30, 50 and 70 around nearly the same point; shown one after the other they
    // look like a touch that is being held.
    addPicture(QStringLiteral("imgCircle1"), Kind::Ring, Point(160.5, 230.5), Size(30, 30));
    addPicture(QStringLiteral("imgCircle2"), Kind::Ring, Point(160, 230), Size(50, 50));
    addPicture(QStringLiteral("imgCircle3"), Kind::Ring, Point(160, 230), Size(70, 70));
    addPicture(QStringLiteral("img1sec"), Kind::Panel, Point(185, 338), Size(50, 24), tr("1 sec"), Color::rgb255(255, 236, 160));
    addPicture(QStringLiteral("imgHand"), Kind::Hand, Point(160, 406), kHand);
    const Rect text(12, 14, 296, 110);
    // The leading empty part starts this text one line lower than the other two in the same frame.
    addText(QStringLiteral("textIntro"),
            tr(lines({"", "Most items in Kalvex VYX's menus have their own context menu. ",
                      "This is especially the case for items that can be played, like songs or albums."})
                   .toUtf8()),
            text);
    addText(QStringLiteral("textPress"), tr("You open the context menu by touching and holding an item for 1sec."), text);
    addText(QStringLiteral("textContextMenu"),
            tr(lines({"Context menus can contain various commands but usually there is at least", " - Play Item", " - Play Next",
                      " - Add to End"})
                   .toUtf8()),
            text);
}

void ZVHContext::viewDidLoad()
{
    view()->setBackgroundColor(pageColor());
    atOnce({hide("imgHand"), hide("imgContextMenu"), hide("imgCircle1"), hide("imgCircle2"), hide("imgCircle3"), hide("img1sec"),
            hide("textIntro"), hide("textPress"), hide("textContextMenu"), hide(kBack), show("imgTable"), moveTo("imgTable", 160.5, 230.5),
            moveTo("imgContextMenu", 340.5, 230.5), moveTo("imgCircle1", 160.5, 230.5), moveTo("imgCircle2", 160, 230)});
    setAccessibleTexts({"textIntro", "textPress", "textContextMenu"});
    ZVHBase::viewDidLoad();
}

void ZVHContext::showIntroPage()
{
    // Besides the opacities this restores the places that showPress and showContextMenu change,
    // above all the hand, the table and the menu, since Back may come from either step.
    animate(0.5, {hide(kBack), show(kNext), hide("imgHand"), show("imgTable"), hide("imgContextMenu"), hide("imgCircle1"), hide("imgCircle2"),
                  hide("imgCircle3"), hide("img1sec"), hide("textPress"), show("textIntro"), hide("textContextMenu"),
                  moveTo("imgHand", 160, 406), moveTo("img1sec", 185, 338), moveTo("imgTable", 160.5, 230.5),
                  moveTo("imgContextMenu", 340.5, 230.5), moveTo("imgCircle1", 160.5, 230.5), moveTo("imgCircle2", 160, 230)});
    animate(1, 2.5, {show("imgHand")});
    nextMain(QStringLiteral("showPress"), 6);
}

void ZVHContext::showPress()
{
    // Next may have been pressed before the intro's hand began to fade in at 2.5 seconds, so the
    // hand is made visible before it starts to move.
    atOnce({show("imgHand")});
    // At y 298 the top edge of the 64 high hand is at 266, just under the lower edge of the
    // largest ring at 265 (230 plus 35), so the hand does not cover the rings.
    animate(1, {moveTo("imgHand", 160, 298), show("textPress"), hide("textIntro"), show(kBack)});
    // The rings start when the hand has arrived after 1 second and follow each other without a
    // gap, at 1.0, 1.3 and 1.6. The "1 sec" label comes with the last one, and all is in place at
    // 1.9, well before the next step at 5.
    animate(0.3, 1.0, {show("imgCircle1")});
    animate(0.3, 1.3, {show("imgCircle2")});
    animate(0.3, 1.6, {show("imgCircle3"), show("img1sec")});
    nextMain(QStringLiteral("showContextMenu"), 5);
}

void ZVHContext::showContextMenu()
{
    // The table leaves to the left as the menu moves from 340.5 to the centre at 160.5, the way
    // one page pushes another out.
    animate(1, {hideAt("imgHand", 160, 406), hideAt("img1sec", 185, 448), hideAt("imgTable", -20.5, 230.5),
                showAt("imgContextMenu", 160.5, 230.5)});
    // Rings and text wait until the slide is over, so the new text appears together with a menu
    // that has come to rest.
    animate(0.5, 1, {hide("imgCircle1"), hide("imgCircle2"), hide("imgCircle3"), hide("textPress"), show("textContextMenu")});
    lastStep();
}

// --- Play modes -----------------------------------------------------------------------------------

ZVHMode::ZVHMode(QObject* parent) : ZVHBase(parent)
{
    addStep(QStringLiteral("showIntro1"), [this] { showIntro1(); });
    addStep(QStringLiteral("showPlay"), [this] { showPlay(); });
    addStep(QStringLiteral("showTouch"), [this] { showTouch(); });
    addStep(QStringLiteral("showTouch1"), [this] { showTouch1(); });
    addStep(QStringLiteral("showAdd"), [this] { showAdd(); });
    addStep(QStringLiteral("showAddNext"), [this] { showAddNext(); });
    addStep(QStringLiteral("showAddNext1"), [this] { showAddNext1(); });
}

QString ZVHMode::helpKey() { return AppStateKey::modeHelp; }

void ZVHMode::buildParts()
{
    // Despite its name this part is a flat bar 44 high, the app's top bar with the album title, on
    // which the mode icon sits.
    addPicture(QStringLiteral("imgPhone"), Kind::Panel, Point(160, 66.5), Size(304, 44), tr("Album"), kDark);
    const Size icon(40, 30);
    // The three mode icons lie on the same spot and the mode is changed by crossfading them, so
    // outside a change just one of them may be visible. The rings share that centre, and the hand
    // starts 43 to the right of it.
    addPicture(QStringLiteral("imgIconPlay"), Kind::Panel, Point(254, 66.5), icon, QStringLiteral("▶"), kRow);
    addPicture(QStringLiteral("imgIconAdd"), Kind::Panel, Point(254, 66.5), icon, QStringLiteral("+"), kRow);
    addPicture(QStringLiteral("imgIconAddNext"), Kind::Panel, Point(254, 66.5), icon, QStringLiteral("+▶"), kRow);
    addPicture(QStringLiteral("imgCircle2"), Kind::Ring, Point(254, 66.5), Size(46, 46));
    addPicture(QStringLiteral("imgCircle3"), Kind::Ring, Point(254, 66.5), Size(62, 62));
    addPicture(QStringLiteral("imgHand"), Kind::Hand, Point(297, 66.5), kHand);
    const Rect text(12, 104, 296, 330);
    addText(QStringLiteral("textIntro"),
            tr(lines({"To effectively play Albums and Playlists, Kalvex VYX uses so called MODES.",
                      "When you are viewing an Album or Playlist, you can see the active Mode in Kalvex VYX's top bar."})
                   .toUtf8()),
            text);
    addText(QStringLiteral("textIntro1"), tr("The Mode determines, what happens when you select a Song from the Album or Playlist"), text);
    addText(QStringLiteral("textIntro2"), tr("You can change the Mode by tapping the Mode icon."), text);
    addText(QStringLiteral("textPlay"),
            tr(lines({"This is the PLAY mode. It's the default when you start Kalvex VYX the first time.",
                      "If PLAY is active and you select a Song, Kalvex VYX will", " - clear the current playlist",
                      " - play the whole album/playlist", " - start playback immediately"})
                   .toUtf8()),
            text);
    addText(QStringLiteral("textAdd"),
            tr(lines({"The + symbol shows Kalvex VYX is in ADD mode.", "If ADD is active, Kalvex VYX will", " - not clear the current playlist",
                      " - add only the Song you select", " - add the Song to the end of the current playlist"})
                   .toUtf8()),
            text);
    addText(QStringLiteral("textAddNext"),
            tr(lines({"This is the PLAY NEXT mode.", "If PLAY NEXT is active, Kalvex VYX will", " - not clear the current playlist",
                      " - add only the Song you select", " - add the Song as the next one after the currently playing song."})
                   .toUtf8()),
            text);
}

void ZVHMode::viewDidLoad()
{
    view()->setBackgroundColor(pageColor());
    atOnce({hide("imgHand"), hide(kBack), hide("textIntro"), hide("textIntro1"), hide("textIntro2"), hide("textPlay"), hide("textAdd"),
            hide("textAddNext"), hide("imgCircle2"), hide("imgCircle3"), show("imgIconPlay"), hide("imgIconAdd"), hide("imgIconAddNext")});
    // textPlay stands before textIntro2 because showPlay runs before showTouch; the order is that
    // of the steps, not of the names.
    setAccessibleTexts({"textIntro", "textIntro1", "textPlay", "textIntro2", "textAdd", "textAddNext"});
    ZVHBase::viewDidLoad();
}

void ZVHMode::showIntroPage()
{
    // Back can come from a step in ADD or PLAY NEXT mode, so the icons are set back to PLAY, the
    // mode that showPlay explains and showTouch starts from.
    animate(0.5, {hide(kBack), show(kNext), show("textIntro"), hide("textIntro1"), hide("textIntro2"), hide("textPlay"), hide("textAdd"),
                  hide("textAddNext"), hide("imgCircle2"), hide("imgCircle3"), show("imgIconPlay"), hide("imgIconAdd"),
                  hide("imgIconAddNext"), hideAt("imgHand", 297, 66.5)});
    animate(1, 4.5, {show("imgHand")});
    nextMain(QStringLiteral("showIntro1"), 7);
}

void ZVHMode::showIntro1()
{
    animate(0.5, {hide("textIntro"), show("textIntro1"), show(kBack)});
    // After 4 seconds the hand drifts 100 to the right while it fades, which clears the bar before
    // showPlay at 8.
    animate(0.5, 4, {hideAt("imgHand", 397, 66.5)});
    nextMain(QStringLiteral("showPlay"), 8);
}

void ZVHMode::showPlay()
{
    animate(0.5, {hide("textIntro"), hide("textIntro1"), show("textPlay")});
    // If Next was pressed before showIntro1 had sent the hand away, it is still visible; here it
    // must be gone because the text speaks of the icon alone.
    atOnce({hide("imgHand")});
    // A single pulse around the icon: up to 0.7 in 0.4 seconds, then away in 0.5, the second part
    // starting exactly when the first ends.
    animate(0.4, {fade("imgCircle2", 0.7)});
    animate(0.5, 0.4, {hide("imgCircle2")});
    nextMain(QStringLiteral("showTouch"), 10);
}

void ZVHMode::showTouch()
{
    // nextAction stays on this step until its sub-step runs.
    animate(0.5, {showAt("imgHand", 297, 66.5), hide("textPlay"), show("textIntro2")});
    // The tap is timed end to end: the hand reaches the icon at 1.5 seconds, the small ring fills
    // until 1.8, and from 1.8 to 2.1 the large ring appears while both icons stand at half
    // opacity, the midpoint of the crossfade.
    animate(0.5, 1.0, {moveTo("imgHand", 254, 66.5)});
    animate(0.3, 1.5, {show("imgCircle2")});
    animate(0.3, 1.8, {show("imgCircle3"), fade("imgIconPlay", 0.5), fade("imgIconAdd", 0.5)});
    sub(QStringLiteral("showTouch1"), 1.8);
}

// Second half of the tap. It starts at 1.8 seconds, together with the last fade of showTouch, and
// its 0.3 second delay makes the icons go on from half opacity at 2.1, just when that fade is
// done. Change one of these times and the other has to follow. The main step is named only here,
// so the tap plays out before showAdd is due.
void ZVHMode::showTouch1()
{
    animate(0.5, {moveTo("imgHand", 297, 66.5)});
    animate(0.3, 0.3, {hide("imgCircle3"), hide("imgIconPlay"), show("imgIconAdd")});
    animate(0.3, 0.6, {hide("imgCircle2")});
    nextMain(QStringLiteral("showAdd"), 4);
}

void ZVHMode::showAdd()
{
    atOnce({show("imgHand")});
    animate(0.5, {hide("textIntro2"), show("textAdd")});
    nextMain(QStringLiteral("showAddNext"), 10);
}

// The same tap as in showTouch and showTouch1 with the same times, now from ADD to PLAY NEXT. The
// text changes at 1.8 seconds along with the icons, so that the words and the symbol agree.
void ZVHMode::showAddNext()
{
    animate(0.5, {moveTo("imgHand", 297, 66.5)});
    animate(0.5, 1.0, {moveTo("imgHand", 254, 66.5)});
    animate(0.3, 1.5, {show("imgCircle2")});
    animate(0.3, 1.8, {show("imgCircle3"), fade("imgIconAdd", 0.5), fade("imgIconAddNext", 0.5), hide("textAdd"), show("textAddNext")});
    sub(QStringLiteral("showAddNext1"), 1.8);
}

void ZVHMode::showAddNext1()
{
    animate(0.5, {moveTo("imgHand", 297, 66.5)});
    animate(0.3, 0.3, {hide("imgCircle3"), hide("imgIconAdd"), show("imgIconAddNext")});
    animate(0.3, 0.6, {hide("imgCircle2")});
    // No further main step is named; the tutorial stays on this picture until the user leaves or
    // goes back.
    lastStep();
}

// --- Player management ------------------------------------------------------------------------------

ZVHMultiPlayer::ZVHMultiPlayer(QObject* parent) : ZVHBase(parent)
{
    // Each name must equal the string used with setNext, sub, nextMain or cancelSteps below.
    // Pairing it with the member pointer in one row keeps the two together, and a new step needs a
    // row here before it can be armed.
    const std::pair<const char*, void (ZVHMultiPlayer::*)()> steps[] = {
        {"showEditMode", &ZVHMultiPlayer::showEditMode},     {"showEditMode1", &ZVHMultiPlayer::showEditMode1},
        {"showEditMode2", &ZVHMultiPlayer::showEditMode2},   {"showDnD", &ZVHMultiPlayer::showDnD},
        {"showDnD2", &ZVHMultiPlayer::showDnD2},             {"showMoveSync", &ZVHMultiPlayer::showMoveSync},
        {"showMoveSync2", &ZVHMultiPlayer::showMoveSync2},   {"showMoveSource", &ZVHMultiPlayer::showMoveSource},
        {"showMoveSource2", &ZVHMultiPlayer::showMoveSource2}, {"showMultiSelect", &ZVHMultiPlayer::showMultiSelect},
        {"showSelection", &ZVHMultiPlayer::showSelection},   {"showSelection2", &ZVHMultiPlayer::showSelection2},
        {"showSelection3", &ZVHMultiPlayer::showSelection3}, {"showSelection4", &ZVHMultiPlayer::showSelection4},
        {"showMSSync", &ZVHMultiPlayer::showMSSync},         {"showMSSwitch", &ZVHMultiPlayer::showMSSwitch},
    };
    for (const auto& [name, step] : steps)
        addStep(QString::fromLatin1(name), [this, step] { (this->*step)(); });
}

QString ZVHMultiPlayer::helpKey() { return AppStateKey::multiPlayerHelp1; }

void ZVHMultiPlayer::buildParts()
{
    // The play and edit pictures of the phone share one frame and differ in fill, so turning on
    // Edit mode is a plain crossfade. The rows below come in the same two versions, the edit rows
    // with a handle sign.
    addPicture(QStringLiteral("imgiPhonePlay"), Kind::Phone, Point(160, 300), Size(230, 270), QString(), kDark);
    addPicture(QStringLiteral("imgiPhoneEdit"), Kind::Phone, Point(160, 300), Size(230, 270), QString(), Color::rgb255(35, 78, 130));
    addPicture(QStringLiteral("imgEditOff"), Kind::Panel, Point(214, 202), Size(44, 24), tr("Edit"), kRow);
    addPicture(QStringLiteral("imgEditOn"), Kind::Panel, Point(214, 202), Size(44, 24), tr("Done"), Color::rgb255(40, 110, 210));
    const Size row(180, 26);
    addPicture(QStringLiteral("imgPlayerPlay1"), Kind::Panel, Point(160, 246), row, tr("Kitchen"), kRow);
    addPicture(QStringLiteral("imgPlayerPlay2"), Kind::Panel, Point(160, 274), row, tr("Living Room"), kRow);
    addPicture(QStringLiteral("imgPlayerEdit1"), Kind::Panel, Point(160, 246), row, tr("Kitchen  ≡"), kRow);
    addPicture(QStringLiteral("imgPlayerEdit2"), Kind::Panel, Point(160, 274), row, tr("Living Room  ≡"), kRow);
    addPicture(QStringLiteral("imgPlayerEmpty1"), Kind::Panel, Point(160, 246), row, QString(), Color::rgb255(80, 120, 170));
    // Centred at 260, halfway between the rows at 246 and 274, so it can take the place of both
    // once they are synchronized.
    addPicture(QStringLiteral("imgPlayerSynced"), Kind::Panel, Point(160, 260), Size(180, 40), tr("Kitchen + Living Room"), kRow);
    addPicture(QStringLiteral("imgSource"), Kind::Panel, Point(160, 315), row, tr("Other Server"), kGrey);
    addPicture(QStringLiteral("imgSourcePlayer"), Kind::Panel, Point(160, 343), row, tr("Kitchen"), kRow);
    // The copy of the Kitchen row that the hand drags. It is lighter than the resting row, while
    // imgPlayerEmpty1 fills the gap the row leaves behind.
    addPicture(QStringLiteral("imgPlayerMove1"), Kind::Panel, Point(160, 245), row, tr("Kitchen  ≡"), Color::rgb255(150, 190, 235));
    addPicture(QStringLiteral("imgCheck1"), Kind::Mark, Point(62, 246), Size(20, 20));
    addPicture(QStringLiteral("imgCheck2"), Kind::Mark, Point(62, 274), Size(20, 20));
    addPicture(QStringLiteral("imgSyncButton"), Kind::Panel, Point(110, 410), Size(46, 24), tr("Sync"), kRow);
    addPicture(QStringLiteral("imgUnSyncButton"), Kind::Panel, Point(160, 410), Size(46, 24), tr("Unsync"), kRow);
    addPicture(QStringLiteral("imgSwitchPlayer"), Kind::Panel, Point(209, 410), Size(46, 24), QStringLiteral("⇄"), kRow);
    addPicture(QStringLiteral("imgCircle2"), Kind::Ring, Point(202, 202), Size(40, 40));
    addPicture(QStringLiteral("imgCircle3"), Kind::Ring, Point(202, 202), Size(56, 56));
    addPicture(QStringLiteral("imgHandRight"), Kind::Hand, Point(308, 202), kHand);
    addPicture(QStringLiteral("imgHandBottom"), Kind::Hand, Point(267, 376), kHand);
    const Rect text(12, 10, 296, 150);
    // The heading on the first line of several texts. As those share a frame, the heading seems to
    // stay in place while the sentence under it changes.
    const char* dnd = "Drag and Drop";
    const char* ms = "Multiple Selection";
    addText(QStringLiteral("textIntro"),
            tr(lines({"This is the MultiPlayer screen.", "Here you", " - select players", " - view and change player settings",
                      " - change synchronization states"})
                   .toUtf8()),
            text);
    addText(QStringLiteral("textEditButton"), tr("To make changes to synchronization assignments you have to enable the EDIT mode."), text);
    // This text is shown while textEditButton is still visible in the same frame, so the four
    // empty lines push it below that text. Should the other text grow by translation, more empty
    // lines may be needed.
    addText(QStringLiteral("textEditToggle"),
            tr(lines({"", "", "", "", "You can toggle the Edit mode using the button in the top right corner."}).toUtf8()), text);
    addText(QStringLiteral("textDnDMS"), tr("You have two ways of modifying player assignments: Drag and Drop or Multiple Selection."), text);
    addText(QStringLiteral("textMoveHandle"), tr(lines({dnd, "", "Use the handle on the right side to move a player."}).toUtf8()), text);
    addText(QStringLiteral("textMoveSync"), tr(lines({dnd, "", "Just drop a player onto another player for synchronization."}).toUtf8()), text);
    addText(QStringLiteral("textMoveToSource"),
            tr(lines({dnd, "", "Or drop it onto another source to change the Music Source for the player."}).toUtf8()), text);
    addText(QStringLiteral("textMultiSelect"),
            tr(lines({ms, "", "In Edit mode, you can select one or more players by tapping them. They will show a mark when selected."})
                   .toUtf8()),
            text);
    addText(QStringLiteral("textMSSync"),
            tr(lines({ms, "",
                      "You can then synchronize or un-synchronize selected players using the \"sync\" buttons at the bottom of the screen."})
                   .toUtf8()),
            text);
    addText(QStringLiteral("textMSSwitch"),
            tr(lines({ms, "", "Or you can connect the selected players to a different server using the action button."}).toUtf8()), text);
}

void ZVHMultiPlayer::viewDidLoad()
{
    view()->setBackgroundColor(pageColor());
    // The intro text stays hidden on loading; the intro step fades it in.
    initialLook(false);
    setAccessibleTexts({"textIntro", "textEditButton", "textEditToggle", "textDnDMS", "textMoveHandle", "textMoveSync", "textMoveToSource",
                        "textMultiSelect", "textMSSync", "textMSSwitch"});
    ZVHBase::viewDidLoad();
}

// The one list of the starting look, used on loading at once and without text, and by the intro
// step as a fade with it. A part added to buildParts that a step shows, hides or moves belongs in
// here too, or it keeps its later state after Back.
void ZVHMultiPlayer::initialLook(bool withIntroText)
{
    // This is a std::initializer_list, whose elements live only until the function returns, so it
    // is to be used here and not stored.
    const auto changes = {show("imgiPhonePlay"), hide("imgiPhoneEdit"), hide("imgHandRight"), hide("imgHandBottom"), show("imgEditOff"),
                          hide("imgEditOn"), show("imgPlayerPlay1"), show("imgPlayerPlay2"), hide("imgPlayerEdit1"), hide("imgPlayerEdit2"),
                          hide("imgCircle2"), hide("imgCircle3"), show("imgSource"), hide("imgPlayerEmpty1"), hide("imgPlayerMove1"),
                          hide("imgPlayerSynced"), hide("imgSourcePlayer"), hide("imgCheck1"), hide("imgCheck2"), hide("imgSyncButton"),
                          hide("imgUnSyncButton"), hide("imgSwitchPlayer"), fade("textIntro", withIntroText ? 1 : 0),
                          hide("textEditButton"), hide("textEditToggle"), hide("textDnDMS"), hide("textMoveHandle"),
                          hide("textMoveSync"), hide("textMoveToSource"), hide("textMultiSelect"), hide("textMSSync"),
                          hide("textMSSwitch"), hide(kBack), show(kNext), moveTo("imgHandRight", 308, 202),
                          moveTo("imgHandBottom", 267, 376), moveTo("imgSource", 160, 315), moveTo("imgPlayerMove1", 160, 245),
                          moveTo("imgPlayerEdit2", 160, 274)};
    if (withIntroText)
        animate(0.5, changes);
    else
        atOnce(changes);
}

void ZVHMultiPlayer::showIntroPage()
{
    initialLook(true);
    // showSelection and showSelection2 take this ring down to the player rows, last to (160, 284).
    // It has to be back at the Edit button before showEditMode1 shows it.
    atOnce({moveTo("imgCircle2", 202, 202)});
    nextMain(QStringLiteral("showEditMode"), 8.5);
}

// Sets the pattern for the steps below: the next main step is named first, so Next leads straight
// to it, while sub-steps play the details and the last one calls armNext. Left alone,
// showEditMode1 runs at 5 seconds, showEditMode2 at 6.6 and showDnD at 12.6.
void ZVHMultiPlayer::showEditMode()
{
    animate(0.5, {show(kBack), show("textEditButton"), hide("textIntro")});
    animate(1, 1, {show("imgHandRight")});
    setNext(QStringLiteral("showDnD"));
    sub(QStringLiteral("showEditMode1"), 5);
}

void ZVHMultiPlayer::showEditMode1()
{
    animate(1, {show("textEditToggle"), moveTo("imgHandRight", 257, 202)});
    // The rings wait for the hand to arrive after 1 second. The large ring and the half faded
    // buttons are complete at 1.6, the moment showEditMode2 takes over to finish the button
    // change.
    animate(0.3, 1, {show("imgCircle2")});
    animate(0.3, 1.3, {show("imgCircle3"), fade("imgEditOn", 0.5), fade("imgEditOff", 0.5)});
    animate(0.9, 1, {show("imgiPhoneEdit"), hide("imgiPhonePlay"), show("imgPlayerEdit1"), show("imgPlayerEdit2"), hide("imgPlayerPlay1"),
                     hide("imgPlayerPlay2")});
    sub(QStringLiteral("showEditMode2"), 1.6);
}

void ZVHMultiPlayer::showEditMode2()
{
    animate(0.3, {hide("imgCircle2"), hide("imgCircle3"), show("imgEditOn"), hide("imgEditOff")});
    animate(1.5, {hideAt("imgHandRight", 308, 202)});
    // Arms showDnD, which showEditMode named; if the user has pressed Next or Back, nothing is
    // armed here.
    armNext(6);
}

void ZVHMultiPlayer::showDnD()
{
    // Next can get here while a sub-step of showEditMode is still due. Run late, it would bring
    // back the rings and the toggle text over this step. Both are named because showEditMode1 arms
    // showEditMode2, so either may be the one waiting.
    cancelSteps({QStringLiteral("showEditMode1"), QStringLiteral("showEditMode2")});
    // Puts everything where showEditMode2 would have left it, whether that sub-step ran or was
    // cancelled, so the drag and drop part starts in Edit mode in both cases.
    atOnce({show("imgiPhoneEdit"), hide("imgiPhonePlay"), hide("imgPlayerPlay1"), hide("imgPlayerPlay2"), show("imgPlayerEdit1"),
            show("imgPlayerEdit2"), hideAt("imgHandRight", 308, 202), moveTo("imgHandBottom", 267, 376), hide("imgCircle2"), hide("imgCircle3"),
            show("imgEditOn"), hide("imgEditOff")});
    animate(0.5, {hide("textEditToggle"), hide("textEditButton"), show("textDnDMS")});
    animate(0.5, 2, {show("imgHandBottom")});
    setNext(QStringLiteral("showMoveSync"));
    sub(QStringLiteral("showDnD2"), 4.5);
}

void ZVHMultiPlayer::showDnD2()
{
    animate(1, {moveTo("imgHandBottom", 200, 302)});
    // The text changes as the hand is halfway to the handle, so the words about the handle are
    // there when it arrives.
    animate(0.5, 0.5, {hide("textDnDMS"), show("textMoveHandle")});
    armNext(5);
}

void ZVHMultiPlayer::showMoveSync()
{
    // A late showDnD2 would fade textMoveHandle in again over the text of this step.
    cancelSteps({QStringLiteral("showDnD2")});
    // Sets the hand to the end point of showDnD2, which may not have run, and lays the dragged
    // copy exactly over the Kitchen row, so that the exchange of the two below looks like the row
    // being picked up.
    atOnce({hide("textEditToggle"), hide("textDnDMS"), showAt("imgHandBottom", 200, 302), hide("imgPlayerSynced"), moveTo("imgPlayerMove1", 160, 246)});
    animate(0.5, {hide("textMoveHandle"), show("textMoveSync"), show("imgPlayerEmpty1"), show("imgPlayerMove1"), hide("imgPlayerEdit1")});
    setNext(QStringLiteral("showMoveSource"));
    sub(QStringLiteral("showMoveSync2"), 1.5);
}

void ZVHMultiPlayer::showMoveSync2()
{
    // Row and hand go down by nearly the same amount, 23.5 and 24.5, so the hand seems to carry
    // the row. Meanwhile the second row turns into the combined one, and the dragged copy fades
    // only after the movement has ended.
    animate(1.5, {moveTo("imgPlayerMove1", 160, 269.5), moveTo("imgHandBottom", 200, 326.5), hide("imgPlayerEdit2"), show("imgPlayerSynced")});
    animate(0.5, 1.5, {hide("imgPlayerMove1")});
    armNext(5);
}

void ZVHMultiPlayer::showMoveSource()
{
    cancelSteps({QStringLiteral("showMoveSync2")});
    // Repeats the end positions of showMoveSync2 in case Next cut it short. The hidden second row
    // is moved to 261, near the centre of the combined row, so that it comes out of that row when
    // showMoveSource2 parts them.
    atOnce({moveTo("imgPlayerMove1", 160, 269.5), moveTo("imgHandBottom", 200, 326.5), hideAt("imgPlayerEdit2", 160, 261), show("imgPlayerSynced")});
    // The dragged copy was faded out at the end of showMoveSync2 and is needed again for the next
    // drag.
    animate(0.5, {show("imgPlayerMove1"), hide("textMoveSync"), show("textMoveToSource")});
    setNext(QStringLiteral("showMultiSelect"));
    sub(QStringLiteral("showMoveSource2"), 1);
}

void ZVHMultiPlayer::showMoveSource2()
{
    atOnce({hide("textMoveSync")});
    // The Kitchen row is dragged out of the group: the combined row gives way to the second row,
    // while the copy goes down 50 and the hand 49, again as one movement. The result appears after
    // 1.5 seconds, when the drop is done.
    animate(1.5, {show("imgPlayerEdit2"), hide("imgPlayerSynced"), moveTo("imgPlayerMove1", 160, 319.5), moveTo("imgSource", 160, 298),
                  moveTo("imgHandBottom", 200, 375.5)});
    animate(0.5, 1.5, {hide("imgPlayerMove1"), hide("imgSource"), show("imgSourcePlayer")});
    armNext(6);
}

void ZVHMultiPlayer::showMultiSelect()
{
    cancelSteps({QStringLiteral("showMoveSource2")});
    atOnce({hide("textMoveSync")});
    // Ends the drag and drop part by undoing its changes: both edit rows are back, the second at
    // 274 and the source at 315, and the gap, the copy and the results are hidden. The selection
    // steps rely on the rows being at these places.
    animate(0.5, {show("imgPlayerEdit1"), show("imgPlayerEdit2"), show("imgSource"), hide("imgPlayerEmpty1"), hide("imgPlayerMove1"),
                  hide("imgPlayerSynced"), hide("imgSourcePlayer"), show("imgSyncButton"), show("imgUnSyncButton"), show("imgSwitchPlayer"),
                  show("textMultiSelect"), hide("textMoveToSource"), moveTo("imgSource", 160, 315), moveTo("imgPlayerEdit2", 160, 274)});
    animate(1, {moveTo("imgHandBottom", 160, 394)});
    nextMain(QStringLiteral("showSelection"), 4);
}

// Shows two taps in a chain of sub-steps. The waits are 1.3, 1.2, 0.3 and 0.6 seconds, so
// showMSSync follows after 3.4 if the user does not step in.
void ZVHMultiPlayer::showSelection()
{
    // The ring is moved while it is hidden, before it lights up over the first row at 1 second;
    // animated, it could still be on its way.
    atOnce({hide("textMoveToSource"), moveTo("imgCircle2", 160, 246)});
    animate(1, {moveTo("imgHandBottom", 160, 299)});
    animate(0.3, 1, {fade("imgCircle2", 0.8), show("imgCheck1")});
    setNext(QStringLiteral("showMSSync"));
    sub(QStringLiteral("showSelection2"), 1.3);
}

void ZVHMultiPlayer::showSelection2()
{
    // The mark's fade ends at the very moment this sub-step is due, so its full opacity is set
    // outright and does not depend on which of the two comes first.
    atOnce({show("imgCheck1")});
    animate(0.3, {hide("imgCircle2")});
    // The ring is gone after 0.3 seconds and travels unseen from 0.6 to 1.2, arriving just when
    // showSelection3 lights it up again over the second row.
    animate(0.6, 0.6, {moveTo("imgCircle2", 160, 284), moveTo("imgHandBottom", 160, 336)});
    sub(QStringLiteral("showSelection3"), 1.2);
}

void ZVHMultiPlayer::showSelection3()
{
    animate(0.3, {fade("imgCircle2", 0.8), show("imgCheck2")});
    sub(QStringLiteral("showSelection4"), 0.3);
}

void ZVHMultiPlayer::showSelection4()
{
    atOnce({show("imgCheck2")});
    animate(0.3, {hide("imgCircle2")});
    armNext(0.6);
}

void ZVHMultiPlayer::showMSSync()
{
    // Next may have been pressed before the taps were shown, yet the text here speaks of the
    // selected players, so both marks are set.
    atOnce({show("imgCheck1"), show("imgCheck2")});
    animate(0.6, {hide("textMultiSelect"), show("textMSSync")});
    animate(1.5, {moveTo("imgHandBottom", 160, 425)});
    lastStep();
}

void ZVHMultiPlayer::showMSSwitch()
{
    animate(0.6, {moveTo("imgHandBottom", 209, 425), hide("textMSSync"), show("textMSSwitch")});
    lastStep();
}

namespace Tutorials {
// The names are the keys under which the screens are asked for and must stay as callers write
// them. The factories ignore their arguments and create the tutorial without a parent, so whoever
// calls them has to take care of its lifetime.
void registerScreens()
{
    ScreenClasses::registerScreen(QStringLiteral("ZVHNowPlaying"), ScreenClasses::kPlainInit, [](const ScreenArguments&) { return new ZVHNowPlaying(); });
    ScreenClasses::registerScreen(QStringLiteral("ZVHContext"), ScreenClasses::kPlainInit, [](const ScreenArguments&) { return new ZVHContext(); });
    ScreenClasses::registerScreen(QStringLiteral("ZVHMode"), ScreenClasses::kPlainInit, [](const ScreenArguments&) { return new ZVHMode(); });
    ScreenClasses::registerScreen(QStringLiteral("ZVHMultiPlayer"), ScreenClasses::kPlainInit, [](const ScreenArguments&) { return new ZVHMultiPlayer(); });
}
}
