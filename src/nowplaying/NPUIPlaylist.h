// NPUIPlaylist: page 2 of the pager, the current player's playlist.
#pragma once

#include "Value.h"
#include "ViewController.h"
#include "ZVNowPlayingPage.h"

class NowPlayingViewController;

class NPUIPlaylist : public ViewController, public ZVNowPlayingPage {
    Q_OBJECT
public:
    explicit NPUIPlaylist(NowPlayingViewController* nowPlaying, QObject* parent = nullptr);
    ~NPUIPlaylist() override;

    QString pageName() const override { return QStringLiteral("Playlist"); }
    QString pageTitle() const override;

    // What Now Playing forwards.
    void checkPlaylistWithTimestamp(double timestamp, int tracks);
    void updateCurrentTrack(int index);
    void popCurrentTrack(const Value& item);
    void scrollHome();
    void trashList();
    void suspend();
    void wakeup();

    void loadView() override;

private:
    NowPlayingViewController* nowPlaying_;
};
