// ZVServer's handling of the server status: the fetches of a new connection,
// cache validity, the server preferences, the players it lists, taking over
// as current server, and the capabilities its version gives.
#include "ZVServer.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "DeviceZorvo.h"
#include "DictionaryZorvo.h"
#include "Log.h"
#include "Scheduler.h"
#include "ServerEvents.h"
#include "ZVPlayer.h"

#include <QPointer>

namespace {

// Ties a stored record to its server: validateCache compares this entry with urlIdentity(), so
// each fresh serverinfo_ begins with it.
const QString kServerURL = QStringLiteral("server_URL");
const QString kLastscan = QStringLiteral("lastscan");
// Compared in this order; "lastscan" is copied with them.
const QString kTotals[] = {QStringLiteral("info total songs"), QStringLiteral("info total albums"),
                           QStringLiteral("info total artists"), QStringLiteral("info total genres")};
// Used in two ways: sent whole as one argument and split at the commas to remove the old strings.
// A blank after a comma would become part of a token.
const QString kStringTokens =
    QStringLiteral("PLUGIN_PODCAST,PLAYLIST_INFO,PLUGIN_ALBUMREVIEW,PLUGIN_ALBUMCREDITS,PLUGIN_BIOGRAPHY");
// Only a label kept in canQueries_ to tell what a request asked; the request itself is put
// together in updateServer.
const QString kGlobalSearchQuery = QStringLiteral("\"globalsearch\",\"items\"");
const QString kRequestStatus = QStringLiteral("requestStatusUpdate");
const QString kSwitchServer = QStringLiteral("switchServerIfNeeded");
// Seconds between two status requests made through requestStatusUpdateSoon.
constexpr double kStatusRefreshPace = 1.0;

// A figure of the status as a number: the server sends many of them as texts.
Value figure(const Dict& d, const QString& key)
{
    // Whole numbers are tried before decimals, so "1234" stays an integer and "12.5" becomes a
    // double; other texts are left to leadingInteger. Missing entries and other types give a null
    // Value, which copyFigures takes as "no news" and figureOrZero as 0.
    const Value v = d.value(key);
    if (v.isNumber())
        return v;
    if (!v.isString())
        return Value();
    bool ok = false;
    const qlonglong whole = v.stringPtr()->trimmed().toLongLong(&ok);
    if (ok)
        return Value(whole);
    const double x = v.stringPtr()->trimmed().toDouble(&ok);
    return ok ? Value(x) : Value(leadingInteger(*v.stringPtr()));
}

// A missing figure counts as 0.
double figureOrZero(const Dict& d, const QString& key)
{
    return d.isNull() ? 0.0 : figure(d, key).toDouble();
}

}  // namespace

// --- The status -------------------------------------------------------------------------------

void ZVServer::updateServerCallback(const Dict& status)
{
    // Runs for every status, and the order matters: figures first, then the caches judged by them,
    // then the players, and only then the choice of server and player, which relies on the cleaned
    // list and on numplayers_.
    if (status.isNull())
        return;
    if (!hasSubscription_) {
        // Set before the calls below, so that a status handled while they run does not start the
        // fetches and the event a second time.
        hasSubscription_ = true;
        updateServer();
        launchNotifications(ServerEvent::ServerStreamConnected);
    }
    // Cheap to call each time: it returns at once for a server that is not the current one and
    // keeps its own minimum gap between checks.
    _checkAudioStream();

    // Starts with all known players of this server and shrinks as the status names them; what is
    // left has gone. Guarded pointers, as a player may be destroyed before its turn comes.
    QList<QPointer<ZVPlayer>> gone;
    for (ZVPlayer* p : ZVPlayer::playersForServer(this))
        gone.append(p);
    if (serverinfo_.isNull())
        serverinfo_ = Dict{{kServerURL, urlIdentity()}};

    // Asked once, so that the figures and the players of this status are treated alike.
    const bool current = isCurrentServer();
    if (current) {
        // Must come before validateCache, which compares serverinfo_ with the stored record.
        copyFigures(status);
        if (hasMyMusic()) {
            // Without a full rescan asked for, or while the status still reports one running, the
            // caches are only compared. Once it was asked for and "rescan" is no longer true, they
            // are flushed whatever the totals say, since a rescan can change entries and leave the
            // counts equal.
            if (!doingFullRescan_ || status.value(QStringLiteral("rescan")).toBool()) {
                validateCache();
            } else {
                // The full rescan that was asked for has finished.
                doingFullRescan_ = false;
                flushCache();
            }
        }
        const Value articles = status.value(QStringLiteral("ignoredarticles"));
        if (articles.isString()) {
            // "The El  La" gives three words; the doubled blank adds no empty one. The list is
            // also stored, so it is at hand when a later status lacks the entry.
            const QStringList words = articles.stringPtr()->split(u' ', Qt::SkipEmptyParts);
            AppDelegate::shared().addAppState(Value(words), AppStateKey::ignoredarticles);
            ignoredarticles_ = words;
        } else if (const List stored = AppDelegate::shared().getAppStateForKey(AppStateKey::ignoredarticles).toList();
                   !stored.isNull()) {
            QStringList words;
            for (const Value& w : stored)
                words.append(w.toString());
            ignoredarticles_ = words;
        }
        noGenreFilter_ = status.value(QStringLiteral("noGenreFilter")).toBool();
    }

    // A limit of 0 is not taken literally but becomes 100.
    const int64_t ageLimit = intForKey(status, QStringLiteral("browseagelimit"));
    browseagelimit_ = ageLimit == 0 ? 100 : int(ageLimit);
    numplayers_ = int(intForKey(status, QStringLiteral("player count")));

    ZVPlayer* first = nullptr;
    for (const Value& v : arrayForKey(status, QStringLiteral("players_loop"))) {
        const Dict entry = v.toDict();
        // A player listed as not connected is skipped before it leaves the gone list, so it is
        // dropped like one not listed at all.
        if (entry.isNull() || !entry.value(QStringLiteral("connected")).toBool())
            continue;
        ZVPlayer* player = ZVPlayer::validateNewPlayer(entry, this);
        if (!player) {
            // The own player, listed by a server that is not the current one.
            if (!current)
                requestStatusUpdateSoon();
            continue;
        }
        // The own player is back, so a later absence gets the full grace time again.
        if (current && player->isMyself())
            ownPlayerMissingSince_.reset();
        gone.removeAll(QPointer<ZVPlayer>(player));
        if (!first)
            first = player;
    }
    // Removing players may destroy this one too; the guarded pointer then hands on null instead of
    // a dangling address.
    QPointer<ZVPlayer> firstPlayer(first);
    dropGonePlayers(gone, current);

    switchServerIfNeeded(firstPlayer.data());
    applyVersion(status);
    // Comes last, so that handlers counting the players find the list already settled.
    launchNotifications(ServerEvent::PlayersCheckNumber);
}

void ZVServer::copyFigures(const Dict& status)
{
    // A figure missing from this status keeps its earlier value, so a partial status does not make
    // the totals look changed.
    for (const QString& key : kTotals) {
        const Value v = figure(status, key);
        if (!v.isNull())
            serverinfo_.insert(key, v);
    }
    const Value scan = figure(status, kLastscan);
    if (!scan.isNull())
        serverinfo_.insert(kLastscan, scan);
}

void ZVServer::dropGonePlayers(const QList<QPointer<ZVPlayer>>& gone, bool current)
{
    const double now = Scheduler::instance().now();
    for (const QPointer<ZVPlayer>& player : gone) {
        // Removing one player may have destroyed another that is still in the list.
        if (!player)
            continue;
        if (current && player->isMyself()) {
            // The handheld may be between two connections: give it a while.
            if (!ownPlayerMissingSince_) {
                // The first miss only notes the time. If it is noted at 100.0, the player goes
                // with the first status that arrives kOwnPlayerGrace seconds later or more and
                // still lacks it; no timer runs for this, so without a further status it stays.
                ownPlayerMissingSince_ = now;
                continue;
            }
            if (now - *ownPlayerMissingSince_ < kOwnPlayerGrace)
                continue;
            ownPlayerMissingSince_.reset();
        }
        player->removeFromPlayers();
    }
}

void ZVServer::applyVersion(const Dict& status)
{
    const Value v = status.value(QStringLiteral("version"));
    if (!v.isString())
        return;
    const QString version = v.toString();
    if (version != capabilities_.version)
        capabilities_.version = version;
    // Decides only while canContextMenu is 1, so the 0 set by ZVSqueezeNetwork's constructor stays
    // untouched, as does any server whose version begins with "SN". For the others, "7.3" gives 0
    // and "7.4" itself gives kCapable.
    if (capabilities_.canContextMenu != 1 || version.startsWith(QLatin1String("SN")))
        return;
    // By numbers: "7.10" and "10.0" are newer than "7.4".
    capabilities_.canContextMenu = DeviceZorvo::compareVersions(version, QStringLiteral("7.4")) < 0 ? 0 : kCapable;
}

// The data message and the acknowledgement lead to the same callback, so the status is handled
// whichever of them brings it.
void ZVServer::requestStatusUpdate()
{
    requestCometCMD(List{QStringLiteral("serverstatus"), 0, 255}, nullptr, this,
                    {QStringLiteral("updateServerCometCallback"), [this](const Dict& m) { updateServerCometCallback(m); }},
                    [this](const Dict& ack, ZVPlayer*) { updateServerCometCallback(ack); }, ErrorAction());
}

void ZVServer::requestStatusUpdateSoon()
{
    // The answer may list the own player again: at most one such request a second.
    Scheduler& scheduler = Scheduler::instance();
    // A waiting request will serve this call too.
    if (scheduler.isPending(this, kRequestStatus))
        return;
    const double now = scheduler.now();
    // With the last request at 10.0 and now at 10.4 the wait is 0.6 seconds; the first request
    // ever does not wait. Without this pace an answer that lists the own player again would lead
    // straight to the next request, in an endless round.
    const double wait = lastStatusRefresh_ ? *lastStatusRefresh_ + kStatusRefreshPace - now : 0.0;
    const auto ask = [this] {
        // The time is noted when the request goes out, not when it is planned, so the gap is
        // measured between real requests.
        lastStatusRefresh_ = Scheduler::instance().now();
        requestStatusUpdate();
    };
    if (wait <= 0.0)
        ask();
    else
        scheduler.after(this, kRequestStatus, wait, ask);
}

// --- The fetches of a new connection ----------------------------------------------------------

void ZVServer::updateServer()
{
    // The strings go into one dictionary shared by the whole app, so only the current server may
    // replace them. The question about global search below goes to every server.
    if (isCurrentServer()) {
        // The server's translations replace these tokens.
        AppDelegate::shared().removeGlobalDictStrings(kStringTokens.split(u','));
        requestCometCMD(List{QStringLiteral("getstring"), kStringTokens}, nullptr, this,
                        {QStringLiteral("addGlobalDictComet"), [](const Dict& m) { AppDelegate::shared().addGlobalDictComet(m); }},
                        FeedbackAction(), ErrorAction());
    }
    const int id = requestCometCMD(List{QStringLiteral("can"), QStringLiteral("globalsearch"), QStringLiteral("items"), QStringLiteral("?")},
                                   nullptr, this,
                                   {QStringLiteral("canCometCallback"), [this](const Dict& m) { canCometCallback(m); }},
                                   FeedbackAction(), ErrorAction());
    // The answer brings back only the id, so the question is kept under it for canCometCallback.
    if (id > 0)
        canQueries_.insert(QString::number(id), kGlobalSearchQuery);
}

void ZVServer::canCometCallback(const Dict& message)
{
    if (message.isNull())
        return;
    const Dict data = dictionaryForKey(message, QStringLiteral("data"));
    const Value idValue = message.value(QStringLiteral("id"));
    // The id may come back as a number or as text; 17 and "17" both have to find the key "17" made
    // in updateServer.
    const QString id = idValue.isNumber() ? QString::number(idValue.toInt()) : idValue.toString();
    const auto it = canQueries_.constFind(id);
    if (it == canQueries_.constEnd())
        return;
    // Copied before the erase, which makes the iterator invalid. With the entry gone, a second
    // answer with the same id is ignored.
    const QString query = *it;
    canQueries_.erase(it);
    if (query == kGlobalSearchQuery)
        capabilities_.canGlobalsearch = !data.isNull() && data.value(QStringLiteral("_can")).toBool();
}

// --- Caches ----------------------------------------------------------------------------------

void ZVServer::validateCache()
{
    if (serverinfo_.isNull())
        serverinfo_ = Dict{{kServerURL, urlIdentity()}};
    AppDelegate& app = AppDelegate::shared();
    // Stays false when nothing is stored yet, so the first server ever seen starts with invalid
    // caches.
    bool valid = false;
    const Dict stored = app.getAppStateForKey(AppStateKey::serverinfo).toDict();
    if (!stored.isNull()) {
        valid = stored.value(kServerURL).toString() == urlIdentity();
        // A stored scan of 200 against 150 now means the server's library went back, and the
        // caches are dropped; 150 stored against 200 now does not matter here.
        const double storedScan = figureOrZero(stored, kLastscan);
        // A newer scan alone keeps the caches; the totals tell whether anything changed.
        if (storedScan != 0 && storedScan > figureOrZero(serverinfo_, kLastscan))
            valid = false;
        // Only totals present in the stored record count. 1000 songs stored and 1001 now drops the
        // caches; a total stored as 1000 but missing now reads as 0 and drops them too.
        for (const QString& key : kTotals) {
            if (stored.contains(key) && figureOrZero(stored, key) != figureOrZero(serverinfo_, key))
                valid = false;
        }
    }
    // Stored only after the comparison, which would otherwise match itself. The deep copy keeps
    // later inserts by copyFigures out of the stored record.
    app.addAppState(serverinfo_.deepCopy(), AppStateKey::serverinfo);
    if (!valid) {
        cacheInfo_ |= kAllCaches;
        launchNotifications(ServerEvent::ServerInvalidCache);
    }
}

void ZVServer::flushCache() { flushCache(kAllCaches); }

// Sets the bits to exactly these, whereas validateCache adds to those already set.
void ZVServer::flushCache(uint32_t bits)
{
    cacheInfo_ = bits;
    launchNotifications(ServerEvent::ServerInvalidCache);
}

// Only raises the flag and sends nothing. updateServerCallback lowers it, with a flush, once a
// status shows no rescan running.
void ZVServer::triggerFullRescan()
{
    if (isCurrentServer())
        doingFullRescan_ = true;
}

QStringList ZVServer::ignoredarticles() const
{
    // An empty list from the server counts as an answer; the stored words serve only until a
    // status has set the list.
    if (ignoredarticles_)
        return *ignoredarticles_;
    QStringList words;
    for (const Value& w : AppDelegate::shared().getAppStateForKey(AppStateKey::ignoredarticles).toList())
        words.append(w.toString());
    return words;
}

// --- Taking over as current server ------------------------------------------------------------

bool ZVServer::switchServerIfNeeded(ZVPlayer* firstPlayer)
{
    // Returns true only when this call made the server the current one. The first part runs once
    // per server and may take over; the rest only chooses a player for a server that is already
    // current.
    AppDelegate& app = AppDelegate::shared();
    const QString remembered = app.getAppStateForKey(AppStateKey::currentPlayer).toString();
    const auto recheck = [this, firstPlayer] {
        Scheduler& scheduler = Scheduler::instance();
        // Cancelled first, so that at most one recheck waits, and it carries the latest player.
        // The guarded pointer covers the player's going away meanwhile.
        scheduler.cancel(this, kSwitchServer);
        QPointer<ZVPlayer> player(firstPlayer);
        scheduler.after(this, kSwitchServer, kSwitchRecheck, [this, player] { switchServerIfNeeded(player.data()); });
    };

    // With connectLastServer set this part is skipped, and players seen here never pull the app
    // over to another server.
    if (!seenBefore_ && !app.boolAppStateForKey(AppStateKey::connectLastServer)) {
        seenBefore_ = true;
        if (!remembered.isEmpty()) {
            ZVPlayer* player = ZVPlayer::findPlayer(remembered);
            // The handheld's own player is no reason to change servers.
            if (player && player->isMyself())
                return false;
            if (player && player->server() == this) {
                if (!isCurrentServer()) {
                    setCurrentServer(this);
                    return true;
                }
                ZVPlayer::setCurrentPlayer(player);
                recheck();
                return false;
            }
        } else if (!ZVPlayer::currentPlayer() && !ZVPlayer::playersForServer(this).isEmpty()) {
            // Nothing remembered and no current player: the server takes over only if the first
            // player known to the app is not the own one.
            const QList<ZVPlayer*> all = ZVPlayer::allPlayers();
            if (!all.isEmpty() && !all.first()->isMyself()) {
                setCurrentServer(this);
                return true;
            }
        }
        // seenBefore_ is set by now, so the recheck passes on to the part below and can pick a
        // player there.
        if (isCurrentServer())
            recheck();
        return false;
    }

    if (!isCurrentServer())
        return false;
    const ZVPlayer* current = ZVPlayer::currentPlayer();
    // Nothing to choose: the current player already belongs here, or the server reports no
    // players.
    if ((current && current->server() == this) || numplayers_ == 0)
        return false;
    ZVPlayer* rememberedPlayer = remembered.isEmpty() ? nullptr : ZVPlayer::findPlayer(remembered);
    // The remembered player wins if it is on this server; otherwise the first connected one of the
    // status is taken, which may be null.
    ZVPlayer::setCurrentPlayer(rememberedPlayer && rememberedPlayer->server() == this ? rememberedPlayer : firstPlayer);
    return false;
}
