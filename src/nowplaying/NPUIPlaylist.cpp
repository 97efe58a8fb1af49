#include "NPUIPlaylist.h"

#include "AppDelegate.h"
#include "NowPlayingViewController.h"
#include "View.h"

NPUIPlaylist::NPUIPlaylist(NowPlayingViewController* nowPlaying, QObject* parent) : ViewController(parent), nowPlaying_(nowPlaying) {}

NPUIPlaylist::~NPUIPlaylist() = default;

QString NPUIPlaylist::pageTitle() const
{
    return AppDelegate::shared().globalDictString(QStringLiteral("CURRENT_PLAYLIST"), QStringLiteral("Current Playlist"));
}

void NPUIPlaylist::checkPlaylistWithTimestamp(double, int) {}
void NPUIPlaylist::updateCurrentTrack(int) {}
void NPUIPlaylist::popCurrentTrack(const Value&) {}
void NPUIPlaylist::scrollHome() {}
void NPUIPlaylist::trashList() {}
void NPUIPlaylist::suspend() {}
void NPUIPlaylist::wakeup() {}

void NPUIPlaylist::loadView()
{
    auto* v = new View(Rect(0, 0, 320, 416));
    v->setBackgroundColor(QColor(23, 59, 102, 153));
    setView(v);
}
