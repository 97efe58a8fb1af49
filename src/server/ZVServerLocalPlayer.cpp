// The current server's side of the local player: when to start the
// built-in player toward it, with which quality, when to stop it, and the
// status requests that make the handheld show up soon after it registers.
#include "ZVServer.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "HostLookup.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "Scheduler.h"
#include "ServerEvents.h"
#include "ZVPlayer.h"
#include "ZVPlayerHooks.h"

namespace {
const QString kCheck = QStringLiteral("_checkAudioStream");
const QString kStart = QStringLiteral("initAudioStream");
constexpr double kMinimumGap = 1.0;

// The setting allows the local player at all; until a value is stored its default holds.
bool playbackEnabled()
{
    const Value stored = AppDelegate::shared().getAppStateForKey(AppStateKey::enablePlayback);
    return stored.isNull() ? AppStateDefault::enablePlayback != 0 : AppDelegate::shared().boolAppStateForKey(AppStateKey::enablePlayback);
}

QObject& classSide()
{
    static QObject* observer = new QObject();  // lives for the process
    return *observer;
}
}

void ZVServer::followLocalPlayerEvents()
{
    // Made again with every server, so that exactly one set of handlers listens.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.removeObserver(&classSide());
    center.addObserver(&classSide(), QStringLiteral("PLAYERCONNECTED"), nullptr, [](const Notification&) {});
    center.addObserver(&classSide(), QStringLiteral("PLAYERDISCONNECTED"), nullptr, [](const Notification&) {
        if (wantsLocalPlayer())
            if (ZVServer* current = currentServer())
                current->_checkAudioStream();
    });
    center.addObserver(&classSide(), ServerEvent::notificationName(ServerEvent::ServerStreamConnected), nullptr,
                       [](const Notification& n) {
        ZVServer* current = currentServer();
        if (current && n.object == current && wantsLocalPlayer())
            current->_checkAudioStream();
    });
    center.addObserver(&classSide(), QStringLiteral("ZorvoBoolSettingChanged"), nullptr, [](const Notification& n) {
        if (n.userInfo.value(QStringLiteral("ZorvoSettingName")).toString() != AppStateKey::enablePlayback)
            return;
        if (ZVServer* current = currentServer()) {
            setWantsLocalPlayer(true);
            current->_checkAudioStream();
        }
    });
}

void ZVServer::connectAudio()
{
    ZVServer* current = currentServer();
    setWantsLocalPlayer(current != nullptr);
    if (current)
        current->_checkAudioStream();
}

void ZVServer::_checkAudioStream()
{
    if (!isCurrentServer())
        return;
    Scheduler& scheduler = Scheduler::instance();
    if (!playbackEnabled()) {
        closeAudioStream(true);
        audioCheckAt_.reset();
        return;
    }
    const double now = scheduler.now();
    if (audioCheckAt_ && now - *audioCheckAt_ < kMinimumGap) {
        scheduler.cancel(this, kCheck);
        scheduler.after(this, kCheck, kMinimumGap, [this] { _checkAudioStream(); });
        return;
    }
    const LocalPlayerAccess* client = ZVPlayer::localAudioController();
    if ((!client || !client->connected()) && wantsLocalPlayer()) {
        scheduler.nextPass(this, [this] {
            if (isCurrentServer())
                initAudioStream();
        });
        audioCheckAt_ = now;
        return;
    }
    audioCheckAt_.reset();
}

void ZVServer::initAudioStream()
{
    Scheduler& scheduler = Scheduler::instance();
    const double now = scheduler.now();
    if (audioStartAt_ && now - *audioStartAt_ < kMinimumGap)
        return;
    audioStartAt_ = now;
    if (LocalPlayerAccess* client = ZVPlayer::localAudioController()) {
        if (client->isPlaying())
            return;
        client->disconnect();  // a clean start
    }
    // Lossless unless the server lies beyond the local network and only a cellular link reaches it.
    useLossless_ = true;
    if (!ZVPlayer::hooks().isOnSubnet(*this)) {
        const Reachability::NetworkStatus network = Reachability::networkStatus();
        if (network.internet && !network.localWiFi)
            useLossless_ = false;
    }
    const QString address = IP().isEmpty() ? host() : IP();
    if (!ZVPlayer::initLocalAudioWithIPString(address, useLossless_))
        return;  // no built-in player here
    for (const double after : {1.0, 3.0, 5.0, 10.0}) {
        scheduler.after(this, QStringLiteral("statusAfterLocalStart%1").arg(after), after, [this] {
            if (isCurrentServer())
                requestStatusUpdate();
        });
    }
}
