// NowPlayingSeams: the screens Now Playing opens that other parts of the
// system build (the track context menu, the first-use tutorial, the
// player-management page). Until one is installed its name answers "not
// there" with one logged line, and the players page is an empty page.
#pragma once

#include "Value.h"

#include <QString>

#include <functional>

class ViewController;

namespace NowPlayingSeams {
// title, menu command {"cmd", "params"}, context (or null), the track's item.
using ContextMenuFactory = std::function<ViewController*(const QString& title, const Dict& command, const Dict& context, const Dict& item)>;
using ScreenFactory = std::function<ViewController*()>;

void setContextMenuFactory(ContextMenuFactory factory);
void setTutorialFactory(ScreenFactory factory);
void setPlayersPageFactory(ScreenFactory factory);

ViewController* makeTrackContextMenu(const QString& title, const Dict& command, const Dict& context, const Dict& item);
ViewController* makeTutorial();
// Page 0 of the pager; an empty "Multi Player" page while none is installed.
ViewController* makePlayersPage();
}
