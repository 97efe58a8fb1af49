// ZVServer: one music server as the system knows it (addresses, names,
// network identity, capabilities, its Cometd stream), and on the class side
// the process-wide server list and the current server.
//
// Servers live on the main thread; they may be asked for from any thread,
// which then waits while the main thread finds or makes them.
#pragma once

#include "CredentialStore.h"
#include "IndexPath.h"
#include "ServerAnnounce.h"
#include "ServerRequests.h"
#include "Value.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class ZVNotificationStream;
class ZVPlayer;

struct ServerCapabilities {
    int32_t canContextMenu = 1;  // 1 not decided, 0 no, 2147483647 yes
    bool canGlobalsearch = false;
    QString version;
};

// What the server list asks of the local player client.
class LocalPlayerAccess {
public:
    virtual ~LocalPlayerAccess() = default;
    virtual bool isPlaying() const = 0;
    virtual void disconnect() = 0;
    // Connected to its server (the built-in player answers; a stand-in is never connected).
    virtual bool connected() const { return false; }
    // Starts (or restarts) it toward the server's address; a stand-in does nothing.
    virtual void start(const QString& /*serverAddress*/, bool /*lossless*/) {}
};


namespace RowKind {
enum : int {
    Player = 2,
    ServerWithPlayers = 8,
    LastRow = 4096,  // bit: the row that ends a block
    LastPlayer = 4098,
    ServerWithoutPlayers = 4104,
};
constexpr int AfterLastBlock = 2147483647;
}

class ZVServer : public QObject {
    Q_OBJECT
    friend class ZVSqueezeNetwork;  // the online service starts from other values

public:
    static constexpr int32_t kCapable = 2147483647;
    static constexpr uint32_t kAllCaches = 2147483647;

    // --- Construction and lookup -------------------------------------------------

    // The listed server for the address, or a new one, listed and connected.
    // A user and password in the address go to the credential store.
    static ZVServer* initWithURLString(const QString& url, const QString& name = QString());
    static QString normalizeURL(const QString& url);
    static ZVServer* findServer(const QString& url);
    static ZVServer* findServerByName(const QString& name);
    static ZVServer* findServerByIP(const QString& dottedIPv4);
    // None when the host is not reachable; else found or made, with manualServerConfig = !synchronous.
    static ZVServer* reachableServer(const QString& url, const QString& name, bool synchronous);
    static bool urlReachable(const QString& url);
    // The bare host of an address text, as the reachability test takes it.
    static QString reachabilityHost(const QString& url);
    // A server object that is not listed and opens no stream.
    static std::unique_ptr<ZVServer> dummyServer(const QString& url);

    ~ZVServer() override;

    bool isReachable() const;
    // The host of the JSON-RPC address (the online service answers its own).
    virtual QString host() const;
    QString urlIdentity() const { return baseURL_.toString(); }
    QUrl cometURL() const;
    QString version() const { return capabilities_.version; }
    bool isEqual(const ZVServer* other) const;

    // --- Names and addresses -----------------------------------------------------

    QString name() const;
    bool hasName() const { return !name_.isEmpty(); }
    QString givenName() const { return name_; }
    void setName(const QString& name);
    QString configuredName() const { return configuredName_; }
    void setConfiguredName(const QString& name);

    QString IP();      // dotted text, looked up on first use (never waited for); empty while none
    quint32 ip();      // the same as a number; 0 when none
    void clearIP();
    void setIP(const QString& dotted);
    void setIp(quint32 address);
    QString MAC();     // looked up in the ARP table on first use; empty when none
    QByteArray mac();  // 6 bytes or empty
    void setMac(const QByteArray& bytes);
    void setMAC(const QString& text);

    // --- The list and the current server -----------------------------------------

    static QList<ZVServer*> allServers();
    static ZVServer* currentServer();
    static void setCurrentServer(ZVServer* server);
    bool isCurrentServer() const { return currentServer() == this; }
    static void connectAllServers();
    static void disconnectAllServers(bool cancelReconnects);
    static void disconnectNonCurrentServers(bool cancelReconnects);

    // --- Requests (the messages themselves belong to the request classes) -------

    // -1 unless the stream is subscribed.
    int requestCometCMD(const Value& fragment, ZVPlayer* player, QObject* target, const MessageAction& action,
                        const FeedbackAction& feedback, const ErrorAction& error);
    int requestCometSubscription(const Value& fragment, const QString& channel, ZVPlayer* player, QObject* target,
                                 const MessageAction& action, const FeedbackAction& feedback, const ErrorAction& error);
    int requestCometSubscription(const Value& fragment, const QString& channel, ZVPlayer* player, QObject* target,
                                 const MessageAction& action, const ErrorAction& error);
    int unsubscribeCometSubscription(const Value& fragment, const QString& channel, ZVPlayer* player, QObject* target);
    void requestCMD(const Value& fragment, ZVPlayer* player, QObject* target, const ResultAction& action,
                    const ErrorAction& error);
    int newRequestID() { return ++lastid_; }
    // The response channel of a subscription: "/<client id><channel>[/<player id>]".
    QString responseChannel(const QString& channel, ZVPlayer* player) const;

    ZVNotificationStream* notificationStream() const { return notificationStream_.get(); }
    // Requests go out on a subscribed stream only.
    bool streamIsSubscribed() const;
    void setNotificationStream(std::unique_ptr<ZVNotificationStream> stream);

    // --- Player-management rows --------------------------------------------------

    static int rows();
    static IndexPath indexPath4Row(int row);
    static ZVServer* server4IndexPath(const IndexPath& path);
    static ZVPlayer* player4IndexPath(const IndexPath& path);
    static int row4IndexPath(const IndexPath& path);
    static int rowsInSelection(const QList<ZVServer*>& selection, bool withCurrentServer);
    static IndexPath indexPath4Row(int row, const std::optional<QList<ZVServer*>>& selection, bool withCurrentServer);
    static ZVServer* server4IndexPath(const IndexPath& path, const QList<ZVServer*>& selection, bool withCurrentServer);
    static ZVPlayer* player4IndexPath(const IndexPath& path, const QList<ZVServer*>& selection, bool withCurrentServer);
    static int row4IndexPath(const IndexPath& path, const QList<ZVServer*>& selection, bool withCurrentServer);
    IndexPath indexPath() const;
    IndexPath indexPath4PlayerPos(bool lastPlayer) const;

    // --- What the kinds of server answer differently ------------------------------

    virtual bool isDummy() const { return false; }
    virtual bool isSqueezeNetwork() const { return false; }
    virtual bool hasMyMusic() const { return true; }
    virtual QStringList menuItemIgnoreList() const;
    virtual int menuItemReplaceZOrvo(const QString& menuId) const;
    virtual void updateNodeforZorvo(Dict menuItem) const;  // changes the item in place
    virtual int getZorvoMenuItems() const { return 159; }
    virtual bool hasOtherConfigMenu() const { return true; }
    // A new per-server settings screen (the caller owns it), or none.
    virtual QObject* activeConfigMenu();
    virtual QObject* otherConfigMenu() { return activeConfigMenu(); }
    virtual void signParams(const Dict& /*params*/) const {}
    // Starts the local player toward this server (at most once a second; not while it plays).
    virtual void initAudioStream();
    // The local player's check, for the current server only: start, retry or stop.
    void _checkAudioStream();
    // --- Server status and capabilities ------------------------------------------

    // One server status ("serverstatus" data); a null one does nothing.
    virtual void updateServerCallback(const Dict& status);
    // A pushed message: its "data" to updateServerCallback.
    void updateServerCometCallback(const Dict& message);
    // Asks the server once for its status.
    void requestStatusUpdate();
    // The fetches of each new connection: the string-table texts, the global-search query.
    void updateServer();
    // The answer to a "can" query.
    void canCometCallback(const Dict& message);
    // Compares the stored figures of the last validation with this server's.
    void validateCache();
    void flushCache();                // every cache invalid
    void flushCache(uint32_t bits);   // exactly these caches invalid
    void triggerFullRescan();         // current server only
    bool doingFullRescan() const { return doingFullRescan_; }
    // The server's articles, else those stored from an earlier status.
    QStringList ignoredarticles() const;
    // Whether this server took over as current server.
    bool switchServerIfNeeded(ZVPlayer* firstPlayer);
    bool canMute() const { return canContextMenu(); }
    bool canGlobalsearch() const { return capabilities_.canGlobalsearch; }
    static constexpr double kOwnPlayerGrace = 30.0;  // the own player's absence before it is dropped
    static constexpr double kSwitchRecheck = 20.0;

    // --- Connection error state -------------------------------------------------------

    static int errorState();
    // Stores the state when it differs; posts nothing.
    static void setErrorState(int state);
    // The message of a state; null for one without message.
    static QString errorMessage(int state);
    static QString currentError() { return errorMessage(errorState()); }
    // Recomputes the state from the reachability of the current server and the network.
    static void evaluateConnectionError();

    // --- Server events ------------------------------------------------------------

    // Posts, with this server as object: 512, 1024, 2048, 4096, 16384, 32 (those set).
    void launchNotifications(uint32_t mask);
    // 256 with the old server as object and "oldServer"/"newServer"; then 8192.
    static void launchNotifications(uint32_t mask, ZVServer* oldServer, ZVServer* newServer);
    // The target hears the notification of every bit set, from any server;
    // registering a bit twice registers it twice.
    template <class T>
    static void registerServerNotifier(T* target, uint32_t events)
    {
        static_assert(std::is_base_of_v<QObject, T> && std::is_base_of_v<ServerAnnounce, T>,
                      "a server notifier target is a QObject that implements ServerAnnounce");
        registerServerAnnounce(target, target, events);
    }
    // Every observation of the target, server events or not.
    static void unregisterNotifiersForTarget(const QObject* target);
    // Posts the notification named by the dictionary's "notificationName", with it as user information.
    void _launchNotificationsDelayed(const Dict& info);

    // --- Saved configuration and Wake-on-LAN ----------------------------------------

    static constexpr int kWakeOnLan = 256;          // useWOL bit: waking on
    static constexpr int kWakeOnRequestOnly = 16;   // useWOL bit: only when the user asks
    static constexpr int kDefaultWOLPort = 3483;

    int useWOL() const { return useWOL_; }
    // A change is posted as a name change and followed by a wake-up that was not asked for.
    void setUseWOL(int bits);
    int WOLPort() const { return WOLPort_; }
    // A port outside 1 to 65535 changes nothing (false, with a logged line).
    bool setWOLPort(int port);
    // The configured wake-up address, else the found MAC; empty when none.
    QString WOLMAC();
    // Parsed as an Ethernet address and kept in canonical form; one equal to
    // the found MAC (or that does not parse) is kept as none.
    void setWOLMAC(const QString& text);
    // Sends the magic packet when waking is on (and, unless asked for
    // explicitly, not only on request) and an address is known.
    void doWOL(bool explicitRequest);
    // This server's record of "serverconfigs" applied (an empty one when there
    // is none); the record written back (replacing it or appended) and saved.
    virtual void loadConfigData();
    void storeConfigData();
    // Records match by MAC (both known, compared canonically), else by given
    // name, else (one side without a name) by URL.
    bool isConfigRecord(const Dict& record);

    // --- Present, though nothing in the system calls them ------------------------

    static List serversInfo();
    static void setServerData(const Value& data, const ZVServer* server, const QString& key);
    static Value getServerDataForServer(const ZVServer* server, const QString& key);

    // --- Accessors -------------------------------------------------------------------

    QUrl url() const { return url_; }
    void setUrl(const QUrl& url) { url_ = url; }
    QUrl baseURL() const { return baseURL_; }
    void setBaseURL(const QUrl& url) { baseURL_ = url; }
    int numplayers() const { return numplayers_; }
    void setNumplayers(int n) { numplayers_ = n; }
    Dict serverinfo() const { return serverinfo_; }
    bool hasSubscription() const { return hasSubscription_; }
    void setHasSubscription(bool b) { hasSubscription_ = b; }
    bool noGenreFilter() const { return noGenreFilter_; }
    int browseagelimit() const { return browseagelimit_; }
    uint32_t cacheInfo() const { return cacheInfo_; }
    void setCacheInfo(uint32_t bits) { cacheInfo_ = bits; }
    QString clientId() const { return clientId_; }
    void setClientId(const QString& id) { clientId_ = id; }
    QString language() const { return language_; }
    void setLanguage(const QString& language) { language_ = language; }
    bool manualServerConfig() const { return manualServerConfig_; }
    void setManualServerConfig(bool b) { manualServerConfig_ = b; }
    bool useLossless() const { return useLossless_; }
    std::optional<Credential> URLCredential() const { return URLCredential_; }
    void setURLCredential(const std::optional<Credential>& credential) { URLCredential_ = credential; }
    const ServerCapabilities& capabilities() const { return capabilities_; }
    bool canContextMenu() const { return capabilities_.canContextMenu == kCapable; }
    void setCanContextMenu(bool) { capabilities_.canContextMenu = kCapable; }
    bool seenBefore() const { return seenBefore_; }
    int lastid() const { return lastid_; }

    // --- Hooks: what the layers around the model provide -------------------------

    // The road to the wire (not owned). None installed: the request classes'
    // own road (ZVRequestRoad), so requests reach the wire without set-up.
    static void setRequests(ServerRequests* requests);
    static ServerRequests* requests();
    // What the server list asks of the player model: ZVPlayer's own class
    // operations unless a test installs stand-ins.
    struct PlayerModel {
        std::function<QList<ZVPlayer*>(const ZVServer* server)> playersForServer;
        std::function<QString(const ZVPlayer* player)> playerID;
    };
    static void setPlayerModel(PlayerModel model);
    static QList<ZVPlayer*> playersForServer(const ZVServer* server);
    static QString playerID(const ZVPlayer* player);
    // The local player client (not owned).
    static void setLocalPlayer(LocalPlayerAccess* player);
    static LocalPlayerAccess* localPlayer();
    // With force: stop it even while it plays, and no longer want it.
    static void closeAudioStream(bool force);
    static bool wantsLocalPlayer();
    // Wanted while there is a current server, then the current server checks (nothing calls it).
    static void connectAudio();
    // Makes the per-server settings screen (the widget layer installs it).
    static void setConfigMenuFactory(std::function<QObject*(ZVServer*)> factory);

    // Tests: tear down every server and forget the current one and the hooks' state.
    static void resetForTests();

protected:
    explicit ZVServer(const QUrl& baseURL);
    // The list entry and the stream; main thread.
    void initOnMainThread();
    // The given name, the saved configuration, the current-server choice; main thread.
    void finalizeInitOnMainThread(const QString& name);

private:
    // Every Cometd request operation ends here: -1 unless the stream is subscribed.
    int sendCometCall(const CometCall& call);
    void lookUpIP();
    void lookUpMAC();
    static void registerServerAnnounce(QObject* target, ServerAnnounce* announce, uint32_t events);
    void copyFigures(const Dict& status);
    void dropGonePlayers(const QList<QPointer<ZVPlayer>>& gone, bool current);
    void applyVersion(const Dict& status);
    void requestStatusUpdateSoon();
    void setConfigData(const Dict& record);
    void replaceConfigData(const Dict& old, const List& records);

    QUrl baseURL_;
    QUrl url_;
    QString name_;
    QString configuredName_;
    QString IPText_;
    quint32 ip_ = 0;
    bool ipLookedUp_ = false;
    QString MACText_;
    QByteArray mac_;
    bool macLookedUp_ = false;
    QString clientId_;
    int lastid_ = 0;
    int numplayers_ = 0;
    bool noGenreFilter_ = false;
    int browseagelimit_ = 100;
    Dict serverinfo_ = Dict::null();
    uint32_t cacheInfo_ = 0;
    QString language_ = QStringLiteral("EN");
    bool manualServerConfig_ = false;
    std::unique_ptr<ZVNotificationStream> notificationStream_;
    ServerCapabilities capabilities_;
    int useWOL_ = 0;
    int WOLPort_ = kDefaultWOLPort;
    QString WOLMAC_;  // configured and unlike the found MAC; canonical
    std::optional<Credential> URLCredential_;
    bool useLossless_ = false;
    bool hasSubscription_ = false;
    bool seenBefore_ = false;
    std::optional<QStringList> ignoredarticles_;
    bool doingFullRescan_ = false;
    QHash<QString, QString> canQueries_;  // request id text -> query text
    std::optional<double> lastStatusRefresh_;  // the last status asked for by a status
    // When the own player was first found missing from the current server's status.
    static inline std::optional<double> ownPlayerMissingSince_;
    // The local player's control: when the check last scheduled a start, when one was made.
    static inline std::optional<double> audioCheckAt_;
    static inline std::optional<double> audioStartAt_;
    // The handlers of the local player's, the stream's and the settings' events, once.
    static void followLocalPlayerEvents();
    static void setWantsLocalPlayer(bool wanted);
};
