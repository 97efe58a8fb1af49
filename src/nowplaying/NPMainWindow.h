// NPMainWindow: the Now Playing screen's interface file: it makes the
// screen, and places its views and controls and wires them to the screen.
#pragma once

class NowPlayingViewController;
class View;

class NPMainWindow {
public:
    // A new Now Playing screen, as the delegate's getNowPlaying takes it (the caller owns it).
    static NowPlayingViewController* load();
    // The screen's root view with every outlet placed (the screen's loadView).
    static View* build(NowPlayingViewController& screen);
};
