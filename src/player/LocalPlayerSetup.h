// LocalPlayerSetup: what the built-in player installs in the application at
// start-up, for as long as it lives: the player model's access point to the
// SlimProto client, the own player's volume as the application's volume and
// the system volume the application sees, the desktop's
// audio session and the silent keep-alive. On its way out it closes the
// client, so that no stream outlives the application.
#pragma once

#include "ZVPlayerHooks.h"
#include "ZVServer.h"

#include <functional>
#include <memory>

class DesktopAudioSession;
class SilentKeepAlive;
class SqueezeController;

// The client as the player model sees it.
class LocalPlayerClient final : public LocalPlayerAccess {
public:
    explicit LocalPlayerClient(SqueezeController& client) : client_(client) {}
    bool isPlaying() const override;
    void disconnect() override;
    bool connected() const override;
    void start(const QString& serverAddress, bool lossless) override;

private:
    SqueezeController& client_;
};

class LocalPlayerSetup final {
public:
    // blockVolumeUpdates: tells Now Playing to skip the next change of the system volume.
    explicit LocalPlayerSetup(std::function<void()> blockVolumeUpdates = {});
    ~LocalPlayerSetup();
    LocalPlayerSetup(const LocalPlayerSetup&) = delete;
    LocalPlayerSetup& operator=(const LocalPlayerSetup&) = delete;

private:
    class Hooks;
    std::unique_ptr<Hooks> hooks_;
    std::unique_ptr<DesktopAudioSession> session_;
    std::unique_ptr<SilentKeepAlive> keepAlive_;
};
