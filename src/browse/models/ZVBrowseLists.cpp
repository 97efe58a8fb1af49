#include "ZVBrowseLists.h"

#include "ZVAlbums.h"
#include "ZVArtists.h"

void ZVBrowseLists::storeMasterLists()
{
    ZVAlbums::storeList();
    ZVArtists::storeList();
}

void ZVBrowseLists::clearImageStack() { ZVAlbums::clearImageStack(); }

void ZVBrowseLists::refreshLibrary() { ZVArtists::artistsMaster()->refreshList(2); }
