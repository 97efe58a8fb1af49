// BrowseListAccess: what the application's life-cycle handlers ask of the
// library lists: storing the master lists, dropping the covers held in
// memory, and the New Music screens filling themselves again. The library
// lists install themselves; until then the stand-in does nothing and says so once.
#pragma once

#include "Installable.h"

class BrowseListAccess : public Installable<BrowseListAccess> {
public:
    virtual ~BrowseListAccess() = default;
    // storeList of ZVAlbums, ZVSortedAlbums, ZVArtists, ZVGenres and ZVPlaylists, in this order.
    virtual void storeMasterLists();
    // clearImageStack of ZVAlbums.
    virtual void clearImageStack();
    // rePopulateMenu of BVNewMusic.
    virtual void rePopulateNewMusic();
};
