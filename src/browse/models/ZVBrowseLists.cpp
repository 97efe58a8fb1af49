/*
 * Passes each life-cycle request on to static functions of the list classes or to the artists
 * master, and keeps no state itself.
 */
#include "ZVBrowseLists.h"

#include "ZVAlbums.h"
#include "ZVArtists.h"
#include "ZVGenres.h"
#include "ZVPlaylists.h"
#include "ZVSortedAlbums.h"

void ZVBrowseLists::storeMasterLists()
{
    ZVAlbums::storeList();
    ZVSortedAlbums::storeList();
    ZVArtists::storeList();
    ZVGenres::storeList();
    ZVPlaylists::storeList();
}

void ZVBrowseLists::clearImageStack() { ZVAlbums::clearImageStack(); }

void ZVBrowseLists::refreshLibrary() { ZVArtists::artistsMaster()->refreshList(2); }
