// Now Playing speed, offscreen: a pushed status with a 50-entry playlist
// applied to the shown screen (model and screen), as a ratio to parsing the
// push alone; and frames per second while a 2,000-entry playlist page scrolls.
#include "BenchMain.h"
#include "RatioInTurns.h"

#include "Json.h"
#include "NPMainWindow.h"
#include "NPUIPlaylist.h"
#include "NavigationController.h"
#include "NowPlayingViewController.h"
#include "BVTableView.h"
#include "ScreenWindow.h"
#include "Window.h"
#include "ZVPlayer.h"
#include "ZVServer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Measures a real Now Playing screen, painted offscreen, on synthetic status data built from this
// entry. Both benchmarks first call currentPlayer(), which sets the current server and player,
// then build a Screen, and call ZVServer::resetForTests() at the end. The push benchmark sends
// serialized statuses through the player's Comet handler, while the scroll benchmark gives its
// tracks straight to the playlist page and paints once per step.
Dict entry(int i)
{
    return Dict{{"playlist index", i}, {"id", 1000 + i}, {"title", QStringLiteral("Track number %1").arg(i)}, {"artist", "Orchestra"},
                {"album", "Symphony in A 440"}, {"duration", "241.5"}, {"coverart", "1"}, {"artwork_track_id", "2f7222c8"}};
}

// The status the server pushes on the player's subscription, as bytes on the wire.
QByteArray statusPush(int current, int time)
{
    List loop;
    for (int i = 0; i < 50; ++i)
        loop.append(entry(i));
    // The two pushes used below differ in index, time and volume: current 3 gives volume 41,
    // current 4 gives 40. The playlist and its timestamp stay the same.
    const Dict data{{"player_name", "Kitchen"}, {"mode", "play"}, {"power", 1}, {"mixer volume", 40 + current % 2},
                    {"playlist_tracks", 50}, {"playlist_cur_index", QString::number(current)}, {"playlist_timestamp", 1797587164.34},
                    {"playlist repeat", 0}, {"playlist shuffle", 0}, {"duration", 241.5}, {"time", time}, {"playlist_loop", loop}};
    return Json::write(Value(List{Dict{{"channel", "/slim/playerstatus/00:04:20:00:00:01"}, {"id", "42"}, {"data", data}}}));
}

struct Screen : ScreenWindow {
    NowPlayingViewController* nowPlaying = NPMainWindow::load();

    // The member initializer has run by now, so nowPlaying is already loaded when show() takes it
    // as the root.
    Screen() { show(nowPlaying); }
};

ZVPlayer* currentPlayer()
{
    // A server on a closed port: the model and screens run, nothing leaves.
    ZVServer* server = ZVServer::initWithURLString(QStringLiteral("127.0.0.1:9"));
    ZVServer::setCurrentServer(server);
    ZVPlayer* p = ZVPlayer::ZVPlayerWithID(QStringLiteral("00:04:20:00:00:01"), server);
    ZVPlayer::setCurrentPlayer(p);
    return p;
}

void BM_StatusPushOnShownNowPlaying(benchmark::State& state)
{
    ZVPlayer* player = currentPlayer();
    Screen screen;
    // Painting once here keeps the first layout and drawing out of the timed turns.
    screen.paint();
    const QByteArray pushes[] = {statusPush(3, 10), statusPush(4, 11)};
    int turn = 0;
    // ratioInTurns runs the baseline first, and only our side advances turn, so both sides of a
    // turn parse the same push: pushes[0] twice, then pushes[1] twice. Our side's time includes
    // the parse, but no paint.
    ratioInTurns(
        state,
        [&] {
            const Value message = Json::read(pushes[turn % 2]);
            player->processCometUpdate(message.toList().at(0).toDict());
            ++turn;
        },
        [&] { benchmark::DoNotOptimize(Json::read(pushes[turn % 2])); });
    ZVServer::resetForTests();
}
BENCHMARK(BM_StatusPushOnShownNowPlaying)->Unit(benchmark::kMicrosecond);

void BM_ScrollTwoThousandEntryPlaylist(benchmark::State& state)
{
    currentPlayer();
    Screen screen;
    NPUIPlaylist* page = screen.nowPlaying->playlistPage();
    List loop;
    for (int i = 0; i < 2000; ++i)
        loop.append(entry(i));
    page->popTracks(Dict{{"playlist_tracks", 2000}, {"playlist_timestamp", 1.0}, {"playlist_cur_index", 0}, {"playlist_loop", loop}});
    screen.nowPlaying->goToPage(QStringLiteral("Playlist"));
    // The page is laid out before its maximum offset is read for the wrap below.
    screen.paint();
    TableView* table = page->tableView();
    const qreal bottom = table->maximumContentOffset().y();
    qreal y = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        y += 48;
        // Going back to the top keeps every offset within the scrollable range.
        if (y > bottom)
            y = 0;
        table->setContentOffset(Point(0, y));
        screen.paint();
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    ZVServer::resetForTests();
}
// Integer arithmetic makes this 1708 frames, or 81,984 units of scrolling at 48 a frame.
BENCHMARK(BM_ScrollTwoThousandEntryPlaylist)->Unit(benchmark::kMillisecond)->Iterations(2000 * 41 / 48);

}

void benchSetUp(BenchSetUp& setUp)
{
    setUp.application = BenchSetUp::Application::Widgets;
}
