/*
 * Fills the table that leads from a class name and an initialiser string to a screen. Three
 * browsers enter themselves; for the others, registerAll adds one small function per pair, which
 * picks what it needs from the ScreenArguments and returns the screen. Registering these builds no
 * screen: that happens when the function is called. A pair can be found only after registerAll has
 * run.
 */
#include "BrowseScreens.h"

#include "BVAlbums.h"
#include "BVArtists.h"
#include "BVMusicFolder.h"
#include "BVPlaylists.h"
#include "BVPlaylistsTracks.h"
#include "BVRadios.h"
#include "BVSearch.h"
#include "BVTracks.h"
#include "BVXML.h"
#include "ScreenClasses.h"
#include "ZVCoverService.h"

// Forwards to the static function, so code that holds just the ZVBrowseLists interface reaches the
// New Music screens.
void BrowseScreenLists::rePopulateNewMusic() { BVNewMusic::rePopulateAll(); }

namespace BrowseScreens {

void registerAll()
{
    BVXML::registerScreens();
    BVRadios::registerScreens();
    BVMusicFolder::registerScreens();
    using A = const ScreenArguments&;
    // Screens under this key receive the title alone below; the command in the arguments is not
    // passed on.
    const QString root = ScreenClasses::kRootTitleAndCommand;
    // The key is taken from BVTracks but also serves albums, artists and playlist tracks, so
    // changing it there changes the lookup of all four.
    const QString criterion = BVTracks::kInitialiser;
    ScreenClasses::registerScreen(BVAlbums::kClassName, root, [](A a) -> ViewController* { return BVAlbums::rootScreen(a.title); });
    // Leaves cleanCriterion at its default; the longer initialiser below is the one that passes it
    // on.
    ScreenClasses::registerScreen(BVAlbums::kClassName, criterion,
                                  [](A a) -> ViewController* { return BVAlbums::criterionScreen(a.title, a.criterion, a.sortOrder); });
    ScreenClasses::registerScreen(BVAlbums::kClassName, QStringLiteral("initWithTitle:andCriterion:andSortOrder:cleanCriterion:"),
                                  [](A a) -> ViewController* { return BVAlbums::criterionScreen(a.title, a.criterion, a.sortOrder, a.cleanCriterion); });
    ScreenClasses::registerScreen(BVAlbums::kClassName, QStringLiteral("initSortedWithTitle:andSortOrder:"),
                                  [](A a) -> ViewController* { return BVAlbums::sortedScreen(a.title); });
    ScreenClasses::registerScreen(BVNewMusic::kClassName, root, [](A a) -> ViewController* { return new BVNewMusic(a.title); });
    ScreenClasses::registerScreen(BVArtists::kClassName, root, [](A a) -> ViewController* { return BVArtists::rootScreen(a.title); });
    ScreenClasses::registerScreen(BVArtists::kClassName, criterion,
                                  [](A a) -> ViewController* { return new BVArtists(a.title, a.criterion, a.sortOrder); });
    ScreenClasses::registerScreen(BVGenres::kClassName, root, [](A a) -> ViewController* { return new BVGenres(a.title); });
    ScreenClasses::registerScreen(BVPlaylists::kClassName, root, [](A a) -> ViewController* { return new BVPlaylists(a.title); });
    ScreenClasses::registerScreen(BVSearch::kClassName, root, [](A a) -> ViewController* { return new BVSearch(a.title); });
    // Tracks and playlist tracks are entered under the criterion key only, so looking them up here
    // by the root key finds no entry from this function.
    ScreenClasses::registerScreen(BVTracks::kClassName, criterion, [](A a) -> ViewController* { return new BVTracks(a.title, a.criterion, a.sortOrder); });
    ScreenClasses::registerScreen(BVPlaylistsTracks::kClassName, criterion,
                                  [](A a) -> ViewController* { return new BVPlaylistsTracks(a.title, a.criterion, a.sortOrder); });
    // The cover service hears the albums master from its first load on: covers load from the first rows drawn.
    ZVCoverService::shared();
}

}
