// ZVPlayerHooks: the points where the player model meets what is built on
// it. Unless one is installed, the model's own operations answer (show-up
// commands, the bit-rate limit), the subnet test is discovery's own, and the
// application volume is not there.
#pragma once

class ZVPlayer;
class ZVServer;

class ZVPlayerHooks {
public:
    virtual ~ZVPlayerHooks() = default;

    // The player showed up on the current server: run the commands queued for it.
    virtual void executeShowupCmds(ZVPlayer& player);
    // The own player's bit-rate limit, from the server's lossless flag and the settings.
    virtual void setBitrateLimit(ZVPlayer& player);
    // The own player was made on the current server: follow the bit-rate settings from now on.
    virtual void followSettings(ZVPlayer& player);
    // The own player's volume changed: the application volume follows (0 to 100).
    virtual void setInternalVolume(ZVPlayer& /*player*/, float /*volume*/) {}
    // Whether the server's address lies on the local subnet (ZVServerDiscoverer::isOnSubnet).
    virtual bool isOnSubnet(const ZVServer& server);
};
