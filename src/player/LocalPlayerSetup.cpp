#include "LocalPlayerSetup.h"

#include "ApplicationVolume.h"
#include "DesktopAudioSession.h"
#include "KeepAliveSound.h"
#include "SilentKeepAlive.h"
#include "SqueezeController.h"
#include "SystemVolume.h"
#include "ZVPlayer.h"

bool LocalPlayerClient::isPlaying() const { return client_.isPlaying(); }
void LocalPlayerClient::disconnect() { client_.disconnect(); }
bool LocalPlayerClient::connected() const { return client_.connected(); }
void LocalPlayerClient::start(const QString& serverAddress, bool lossless) { client_.initSingleton(serverAddress, lossless); }

// The own player's volume becomes this application's volume, and the
// system volume as the application sees it: the system-volume change that
// follows is the one Now Playing is told to skip, and the next key steps
// from the new level.
class LocalPlayerSetup::Hooks final : public ZVPlayerHooks {
public:
    explicit Hooks(std::function<void()> block) : block_(std::move(block)) {}
    void setInternalVolume(ZVPlayer& player, float volume) override
    {
        if (!player.isMyself())
            return;
        if (block_)
            block_();
        ApplicationVolume::set(volume / 100.0f);
        SystemVolume::shared().setLevel(volume / 100.0f);
    }

private:
    std::function<void()> block_;
};

LocalPlayerSetup::LocalPlayerSetup(std::function<void()> blockVolumeUpdates)
    : hooks_(std::make_unique<Hooks>(std::move(blockVolumeUpdates))),
      session_(std::make_unique<DesktopAudioSession>()),
      keepAlive_(std::make_unique<SilentKeepAlive>())
{
    ZVPlayer::setHooks(hooks_.get());
    ZVPlayer::setLocalAudioProvider([] {
        static LocalPlayerClient client(SqueezeController::sharedSqueezeController());
        return &client;
    });
    AudioSession::install(session_.get());
    KeepAliveSound::install(keepAlive_.get());
}

LocalPlayerSetup::~LocalPlayerSetup()
{
    if (LocalPlayerAccess* client = ZVPlayer::localAudioController())
        client->disconnect();
    keepAlive_->stop();
    KeepAliveSound::install(nullptr);
    AudioSession::install(nullptr);
    ZVPlayer::setLocalAudioProvider({});
    ZVPlayer::setHooks(nullptr);
}
