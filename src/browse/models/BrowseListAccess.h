// BrowseListAccess: what the application's life-cycle handlers ask of the
// library lists: storing the master lists, dropping the covers held in
// memory, the New Music screens filling themselves again, and the library
// check after waking. The library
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
    // After waking: refreshList: 2 of the artists master, which learns whether the library changed.
    virtual void refreshLibrary();
};
