// NowPlayingScreens: registers the Now Playing screen in the table of
// screens by class name, where the application delegate makes it.
#pragma once

namespace NowPlayingScreens {
// "NowPlayingViewController" with its plain initialiser.
void registerAll();
}
