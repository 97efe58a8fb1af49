// Where the players page shows a player: its section-0 row, found from the
// models, so that a test does not depend on the order the groups were made in.
#pragma once

#include "MPBase.h"
#include "TableView.h"
#include "ZVSyncedPlaylist.h"

// The section-0 row that shows the player, -1 when none does.
inline int playersPageRowOf(TableView* table, const ZVPlayer* player)
{
    for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
        const IndexPath path = ZVSyncedPlaylist::indexPath4Row(r);
        if (MPBase::isPlayerKind(MPBase::kindOf(path)) && ZVSyncedPlaylist::player4IndexPath(path) == player)
            return r;
    }
    return -1;
}
