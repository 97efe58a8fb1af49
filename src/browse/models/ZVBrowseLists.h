// ZVBrowseLists: what the application's life-cycle handlers ask of the
// library lists, answered by the list classes there are: the master lists
// stored to their caches, the covers in memory dropped.
#pragma once

#include "BrowseListAccess.h"

class ZVBrowseLists : public BrowseListAccess {
public:
    // storeList of ZVAlbums, ZVSortedAlbums, ZVArtists, ZVGenres and ZVPlaylists, in this order.
    void storeMasterLists() override;
    // clearImageStack of ZVAlbums.
    void clearImageStack() override;
    // refreshList: 2 of the artists master.
    void refreshLibrary() override;
};
