/*
 * Finds a menu icon in two steps: first among the images already held by id, then, once per id,
 * among the built-in image names and the application's resources. Images stored by setIcon and
 * built-in images found by icon() share one table, so the later insert for an id replaces the
 * earlier one. A second set remembers which ids had their built-in lookup, which keeps repeated
 * requests for an id without an icon from checking the resources again.
 */
#include "MainMenuIcons.h"

#include <QFile>
#include <QSet>

namespace {
const QHash<QString, QString>& builtIn()
{
    // Several ids may name the same image: iradios, radio and radios all give radioicon.png. Each
    // id still gets its own lookup and its own entry in icons().
    static const QHash<QString, QString> table = {
        {"myMusicAlbums", "ListIconAlbums.png"},      {"myMusicArtists", "ListIconArtists.png"},
        {"myMusicGenres", "ListIconGenres.png"},      {"myMusicPlaylists", "ListIconPlaylists.png"},
        {"myMusicSearch", "SearchMore.png"},          {"myMusicNewMusic", "iNewWhite.png"},
        {"iradios", "radioicon.png"},                 {"podcast", "ListIconPodcasts.png"},
        {"favorites", "heartIconWhite.png"},          {"myMusicMusicFolder", "iFolderWhite1.png"},
        {"settings", "settings.png"},                 {"ZorvoHelp", "info.png"},
        {"randomplay", "iRandom2.png"},               {"myMusicYears", "iTimeWhite.png"},
        {"extras", "extras.png"},                     {"custombrowse", "custombrowse.png"},
        {"trackstat", "trackstat.png"},               {"dynamicplaylist", "dynamicplaylist.png"},
        {"music_stores", "featured.png"},             {"digitalinput", "XLRIconBW.png"},
        {"radio", "radioicon.png"},                   {"radios", "radioicon.png"},
        {"ondemand", "NetOn.png"},                    {"myMusic", "ListIconSongs.png"},
        {"settingsSleep", "zzz.png"},                 {"settingsAlarm", "iAlarmWhite.png"},
        {"playerDisplaySettings", "display.png"},     {"squeezeboxDisplaySettings", "display.png"},
        {"settingsAudio", "mixerSmall.png"},          {"audioscrobbler", "audioScrobbler.png"},
        {"settingsReplayGain", "gain2Big.png"},       {"settingsXfade", "xfade.png"},
        {"settingsTreble", "treble.png"},             {"settingsBass", "bass.png"},
        {"settingsLineInLevel", "lineIn.png"},        {"settingsLineOut", "lineOut.png"},
        {"pluginSwitchPlayer", "switch.png"},         {"pluginOtherPlayers", "other1.png"},
        {"pluginDenonAvpControl", "audysseysettings.png"}, {"surroundmode", "surroundmodes.png"},
        {"opmlpandora", "pandorabw.png"},             {"opmlnapster", "napsterbw.png"},
        {"opmlmediafly", "mediaflybw.png"},           {"opmlmp3tunes", "mp3tunesbw.png"},
        {"opmllfm", "audioScrobbler.png"},            {"opmllastfm", "audioScrobbler.png"},
        {"opmllma", "LMAbw.png"},                     {"opmldeezer", "deezerbw.png"},
        {"opmlclassical", "classicalbw.png"},         {"opmlfacebook", "facebookbw.png"},
        {"opmlappgallery", "gallerybw.png"},          {"opmlmyapps", "myappsbw.png"},
        {"opmlamazon", "amazonbw.png"},               {"opmlsirius", "siriusbw.png"},
        {"opmlqueen", "queenbw.png"},                 {"opmllive365", "live365bw.png"},
        {"opmlradiotime", "radiotime.png"},           {"opmlradiode", "radiode.png"},
        {"opmlodeo", "ListIconPodcasts.png"},         {"opmlpodcastplayer", "ListIconPodcasts.png"},
        {"opmlrhapsodydirect", "rhapsodybw.png"},     {"opmlradioio", "radioiobw.png"},
        {"opmlbbc", "bbcbw.png"},                     {"opmlshoutcast", "shoutcastbw.png"},
        {"opmlnews", "newsbw.png"},                   {"opmlrss", "rssbw.png"},
        {"opmlflickr", "flickrbw.png"},               {"opmlabsoluteradio", "absoluteradiobw.png"},
        {"opmlaccuradio", "accuradiobw.png"},         {"opmlcbc", "cbcbw.png"},
        {"opmldifm", "difmbw.png"},                   {"opmlradiofeeds", "radiofeedsbw.png"},
        {"opmlskyfm", "skyfmbw.png"},                 {"opmlspotify", "spotify30JS.png"},
        {"opmlspotifylogi", "spotify30JS.png"},       {"opmlalien", "alienbw.png"},
        {"opmlnpr", "nprradiobw.png"},                {"xmradioplay", "XMTrans.png"},
        {"play", "barplayblack.png"},                 {"add", "barplusblack.png"},
        {"insert", "barplaynextblack.png"},           {"ZorvoPlaybackToggle", "playbackIcon.png"},
        {"ZorvoSettings", "kalvex_settigns.png"},
    };
    return table;
}

// Holds only non-null images, because both places that insert test for null first. An entry found
// here can therefore be returned without another check.
QHash<QString, Image>& icons()
{
    static QHash<QString, Image> table;
    return table;
}

// Ids whose built-in lookup was tried, whether it succeeded or not. Ids outside the built-in table
// land here too.
QSet<QString>& looked()
{
    static QSet<QString> ids;
    return ids;
}

// Only images the application has: a missing one leaves the id without icon.
Image resourceImage(const QString& name)
{
    // The stem is the text before the first dot. For "radioicon.png" it is "radioicon", so the
    // check looks for :/images/radioicon.svg and then :/images/radioicon.png. Either one is
    // enough, and Image::named still receives the full name with its extension.
    const QString stem = name.section(u'.', 0, 0);
    if (!QFile::exists(QStringLiteral(":/images/") + stem + QStringLiteral(".svg")) && !QFile::exists(QStringLiteral(":/images/") + name))
        return Image();
    return Image::named(name);
}
}

namespace MainMenuIcons {
// An id outside the table gives an empty string, which icon() takes as having no built-in image.
QString builtInImageName(const QString& menuId) { return builtIn().value(menuId); }

Image icon(const QString& menuId)
{
    // Stored images come first, so an image set for "radio" before the first request is returned
    // and radioicon.png is not looked up.
    if (auto it = icons().constFind(menuId); it != icons().constEnd())
        return *it;
    if (!looked().contains(menuId)) {
        // Marked before the outcome is known, so a missing resource is tried once only. A later
        // setIcon still works for such an id, since icons() is read before this set.
        looked().insert(menuId);
        const QString name = builtInImageName(menuId);
        const Image image = name.isEmpty() ? Image() : resourceImage(name);
        if (!image.isNull()) {
            icons().insert(menuId, image);
            return image;
        }
    }
    return Image();
}

void setIcon(const Image& image, const QString& menuId)
{
    // Ignoring a null image also keeps the icon already stored for the id, so a failed load cannot
    // wipe it out.
    if (image.isNull() || menuId.isEmpty())
        return;
    icons().insert(menuId, image);
}

void resetForTests()
{
    // Both tables must be cleared together. With only icons() emptied, a built-in id already in
    // looked() would return a null image instead of being loaded again.
    icons().clear();
    looked().clear();
}
}
