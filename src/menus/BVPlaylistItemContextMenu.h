// BVPlaylistItemContextMenu: the context menu of a track of the Now Playing
// playlist: the server's menu for the track, with searches for its title,
// artist and album (where the server searches globally), and its album's
// review and credits and its artist's biography where the server's strings
// name them.
#pragma once

#include "BVContextMenu.h"

class BVPlaylistItemContextMenu : public BVContextMenu {
    Q_OBJECT
public:
    // initWithTitle:andItemTitle:andCommand:andWindowFields:andContext:andMenus4Item:
    static BVPlaylistItemContextMenu* forTrack(const QString& title, const QString& itemTitle, const Value& command, const Dict& windowFields,
                                               const Dict& context, const Dict& track);
    // The further entries for a track, in the order they are shown.
    static List entriesForTrack(const Dict& track);

private:
    using BVContextMenu::BVContextMenu;
};
