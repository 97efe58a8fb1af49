// NowPlayingSeams: the screens Now Playing opens that other parts of the
// system build (the track context menu, the first-use tutorial). Until one
// is installed its name answers "not there" with one logged line.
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

ViewController* makeTrackContextMenu(const QString& title, const Dict& command, const Dict& context, const Dict& item);
ViewController* makeTutorial();
}
