/*
 * Keeps two replaceable factories in one function-local static and calls them when a track menu or
 * the tutorial is wanted. With no factory set the makers log the missing name and return null, so
 * callers must test the result.
 */
#include "NowPlayingSeams.h"

#include "Log.h"

#include <QSet>

namespace {

struct Factories {
    NowPlayingSeams::ContextMenuFactory contextMenu;
    NowPlayingSeams::ScreenFactory tutorial;
};

Factories& factories()
{
    static Factories f;
    return f;
}

void notThere(const QString& name)
{
    // Lasts as long as the process, so a repeated miss for one name returns before the log.
    static QSet<QString> said;
    if (said.contains(name))
        return;
    said.insert(name);
    Log::line(QStringLiteral("%1 is not there").arg(name));
}

}

namespace NowPlayingSeams {

void setContextMenuFactory(ContextMenuFactory factory) { factories().contextMenu = std::move(factory); }
void setTutorialFactory(ScreenFactory factory) { factories().tutorial = std::move(factory); }

ViewController* makeTrackContextMenu(const QString& title, const Dict& command, const Dict& context, const Dict& item)
{
    if (factories().contextMenu)
        return factories().contextMenu(title, command, context, item);
    notThere(QStringLiteral("BVPlaylistItemContextMenu"));
    return nullptr;
}

ViewController* makeTutorial()
{
    if (factories().tutorial)
        return factories().tutorial();
    notThere(QStringLiteral("ZVHNowPlaying"));
    return nullptr;
}

}
