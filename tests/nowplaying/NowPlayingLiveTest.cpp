// Now Playing against a real server named by KALVEX_LIVE_SERVER=host:port
// (skipped otherwise): with a connected player that has something in its playlist,
// the screen shows the title and artist the server reports, its play/pause
// button pauses and resumes the player, and the playlist page lists as many
// entries as the server counts.
#include "../server/LiveServerTest.h"

#include "Animation.h"
#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "DictionaryZorvo.h"
#include "Label.h"
#include "NPMainWindow.h"
#include "NPUIMultiStateButton.h"
#include "NPUIPlaylist.h"
#include "NavigationController.h"
#include "NowPlayingViewController.h"
#include "Window.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"

#include <QTest>

namespace {

class NowPlayingLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (IsSkipped())
            return;
        Animation::setInstant(true);
        server_ = openCurrentServer();
        ASSERT_NE(server_, nullptr);
        ASSERT_TRUE(wait([&] { return !ZVPlayer::playersForServer(server_).isEmpty(); })) << "the server lists no player";
        // A player with something in its playlist that the server lists as connected now.
        const QSet<QString> connected = connectedPlayerIDs();
        for (ZVPlayer* p : ZVPlayer::playersForServer(server_)) {
            if (!connected.contains(p->playerID()))
                continue;
            ZVPlayer::setCurrentPlayer(p);
            if (wait([&] { return !p->mode().isEmpty(); }) && p->playlist_tracks() > 0) {
                player_ = p;
                break;
            }
        }
        if (!player_)
            GTEST_SKIP() << "no connected player of the server has anything in its playlist";
        window_ = std::make_unique<Window>();
        window_->makeKeyAndVisible();
        screen_ = NPMainWindow::load();
        nav_ = std::make_unique<NavigationController>(screen_);
        window_->setRootViewController(nav_.get());
    }
    void TearDown() override
    {
        nav_.reset();
        delete screen_.data();
        window_.reset();
        ZVServer::resetForTests();
        Animation::setInstant(false);
    }
    static bool wait(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 30000); }

    ZVServer* server_ = nullptr;
    ZVPlayer* player_ = nullptr;
    std::unique_ptr<Window> window_;
    QPointer<NowPlayingViewController> screen_;
    std::unique_ptr<NavigationController> nav_;
};

}

TEST_F(NowPlayingLive, TheScreenShowsTheTitleAndArtistTheServerReports)
{
    ASSERT_TRUE(wait([&] { return !player_->currentTrack().isNull(); }));
    const Dict track = player_->currentTrack();
    EXPECT_EQ(screen_->outlets().lTrack->text(), stringForKey(track, "title"));
    const QString artist = stringForKey(track, "artist");
    if (!artist.isEmpty()) {
        EXPECT_EQ(screen_->outlets().lArtist->text(), artist);
    }
}

TEST_F(NowPlayingLive, PlayPauseOnTheScreenPausesAndResumesThePlayer)
{
    NPUIMultiStateButton* button = screen_->outlets().modeButton;
    // A user presses what the button shows: a playing player's button pauses it, any other's plays it.
    const auto showsPlayer = [&] { return button->mode() == Value(player_->mode() == QLatin1String("play") ? "pause" : "play"); };
    const auto shown = [&] { return "the button shows " + button->mode().toString().toStdString() + ", the player is in " + player_->mode().toStdString(); };
    ASSERT_TRUE(wait(showsPlayer)) << shown();
    const bool wasPlaying = player_->mode() == QLatin1String("play");
    const QString first = wasPlaying ? QStringLiteral("pause") : QStringLiteral("play");
    const QString second = wasPlaying ? QStringLiteral("play") : QStringLiteral("pause");
    button->sendActionsForControlEvents(Control::TouchUpInside);
    ASSERT_TRUE(wait([&] { return player_->mode() == first; })) << player_->mode().toStdString();
    ASSERT_TRUE(wait(showsPlayer)) << shown();
    button->sendActionsForControlEvents(Control::TouchUpInside);
    EXPECT_TRUE(wait([&] { return player_->mode() == second; })) << player_->mode().toStdString();
}

TEST_F(NowPlayingLive, ThePlaylistPageListsEveryEntryTheServerCounts)
{
    NPUIPlaylist* page = screen_->playlistPage();
    EXPECT_TRUE(wait([&] { return page->entries().size() == player_->playlist_tracks() && !page->isLoading(); }))
        << page->entries().size() << " of " << player_->playlist_tracks();
}
