/*
 * Keeps one SlimProto connection to a server: opens it, greets with a HELO packet, hands decoded
 * frames to the subscribers of their opcode and sends packets back. connect() and connectIp()
 * settle on an address and meet in connectToAddr(), which starts the stream; once that is open the
 * state is Connected, which send() requires. Incoming bytes go from readData() through the frame
 * buffer to dispatch(), where a decoded frame that no subscriber handles is answered with a
 * status. A dropped connection is retried after a random delay unless the owner had cancelled it.
 */
#include "ZVSlimProto.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "DataSlimProto.h"
#include "HostLookup.h"
#include "Log.h"
#include "Scheduler.h"
#include "ZVServer.h"
#include "ZVSlimProtoCodec.h"

#include <QRandomGenerator>

using ZVSlimProtoCodec::Outcome;

namespace {
const QString kOpcode = QStringLiteral("opcode");
const QString kJiffies = QStringLiteral("jiffies");
}

// Returns null, after logging the first of the five keys found absent or null, so the constructor
// can read them without checks.
std::unique_ptr<ZVSlimProto> ZVSlimProto::initWithHeloPacket(const Dict& helo)
{
    static const std::pair<const char*, const char*> required[] = {
        {"version", "ZVSlimProto:init - no version in heloPacket"}, {"mac", "ZVSlimProto:init - no mac string in heloPacket"},
        {"uuid", "ZVSlimProto:init - no uuid in heloPacket"},       {"model", "ZVSlimProto:init - no model in heloPacket"},
        {"modelName", "ZVSlimProto:init - no modelName in heloPacket"}};
    for (const auto& [key, text] : required) {
        if (helo.isNull() || helo.value(QLatin1String(key)).isNull()) {
            Log::line(QLatin1String(text));
            return nullptr;
        }
    }
    return std::unique_ptr<ZVSlimProto>(new ZVSlimProto(helo));
}

ZVSlimProto::ZVSlimProto(const Dict& helo) : heloPacket_(helo)
{
    setState(NotConnected);
    heloPacket_.insert(QStringLiteral("mac"), heloPacket_.value(QStringLiteral("mac")).toString().toLower());
    if (!heloPacket_.contains(kOpcode))
        heloPacket_.insert(kOpcode, QStringLiteral("HELO"));
    capabilities_.insert(QStringLiteral("Model"), heloPacket_.value(QStringLiteral("model")));
    capabilities_.insert(QStringLiteral("ModelName"), heloPacket_.value(QStringLiteral("modelName")));
    // Spaces become hyphens: a version "1.2 beta" is announced as "1.2-beta".
    capabilities_.insert(QStringLiteral("Firmware"), heloPacket_.value(QStringLiteral("version")).toString().replace(u' ', u'-'));
    // Stays in use until setStatusPacketCallback() replaces it. Its reports have no isStreaming or
    // isLooping, so a HELO built on them says reconnect false.
    statusCallback_ = ZVSPOpcodeFunction(this, [this](const QString& event, const Value& timestamp) {
        return defaultStatusCallback(event, timestamp);
    });
    // Subscribed during construction, so these two run ahead of handlers added later for the same
    // opcodes.
    subscribeToOpcode(QStringLiteral("dsco"), this, [this](const Dict&) { return disconnect(); });
    subscribeToOpcode(QStringLiteral("serv"), this, [this](const Dict& packet) { return switchServer(packet); });
}

ZVSlimProto::~ZVSlimProto() = default;

ZVServer* ZVSlimProto::server() const { return server_.data(); }

// --- Connecting ----------------------------------------------------------------------------

bool ZVSlimProto::connect(ZVServer* server)
{
    setCancelled(false);
    QString address;
    if (server) {
        address = server->IP();
        // A server passed in is remembered for connectIp(); the current server, used as the
        // fallback, is not. With neither, the address stays empty and connectToAddr() returns
        // false.
        lastServerIP_ = address;
    } else if (ZVServer* current = ZVServer::currentServer()) {
        address = current->IP();
    }
    return connectToAddr(address);
}

void ZVSlimProto::connectIp(std::optional<quint32> ip, std::optional<quint32> slimServerIp)
{
    // Stored before the address is chosen, so a call with ip 0 and a usable slimServerIp connects
    // to the address just given. The values 0 and 1 leave the earlier one in place.
    if (slimServerIp && *slimServerIp != 0 && *slimServerIp != 1)
        lastServerIP_ = HostLookup::ipv4Text(*slimServerIp);
    if (!ip || *ip == 0) {
        if (lastServerIP_.isEmpty()) {
            Log::line(QStringLiteral("no last SC ip address stored - ignore connection request"));
            return;
        }
        connectToAddr(lastServerIP_);
        return;
    }
    // Two reserved codes stand for services reached by a configurable host; other numbers become
    // address text.
    const bool service = *ip == kServiceAddress || *ip == kServiceTestAddress;
    connectToAddr(service ? serviceHost(*ip) : HostLookup::ipv4Text(*ip));
}

QString ZVSlimProto::serviceHost(quint32 code)
{
    const bool test = code == kServiceTestAddress;
    const QString key = test ? AppStateKey::slimProtoServiceTestHost : AppStateKey::slimProtoServiceHost;
    // Read on each call, so a changed setting counts from the next connection.
    const QString configured = AppDelegate::shared().getAppStateForKey(key).toString();
    if (!configured.isEmpty())
        return configured;
    return test ? AppStateDefault::slimProtoServiceTestHost : AppStateDefault::slimProtoServiceHost;
}

bool ZVSlimProto::connectToAddr(const QString& dotted)
{
    if (dotted.isEmpty()) {
        Log::line(QStringLiteral("ZVSlimProto:_connectToAddr - no server address"));
        return false;
    }
    // No new HELO goes out in this case, so a capability set just before waits for a later
    // connection.
    if (sState() == Connected && server_ && dotted == server_->IP()) {
        Log::line(QStringLiteral("ZVSlimProto:_connectToAddr - already connected to %1").arg(dotted));
        return true;
    }
    // Must come before the state change below, because disconnect() leaves the state at
    // NotConnected.
    disconnect();
    // The disconnection cancels retries; this new attempt is retried like any other.
    setCancelled(false);
    setState(Connecting);
    ZVServer* found = ZVServer::findServerByIP(dotted);
    if (!found) {
        found = ZVServer::initWithURLString(dotted);
        if (found)
            found->setManualServerConfig(true);
    }
    server_ = found;
    reconnect_ = false;
    Log::line(QStringLiteral("connect to %1, (%2)").arg(dotted, found ? found->url().toString() : QString()));
    connectStream();
    // True means that an attempt was started, not that the connection is open;
    // streamOpenCompleted() marks that.
    return true;
}

bool ZVSlimProto::disconnect()
{
    // Returns true so that, as the "dsco" handler, it counts as having handled the packet and no
    // status follows.
    Log::line(QStringLiteral("disconnect"));
    setState(NotConnected);
    disconnectStream();
    return true;
}

bool ZVSlimProto::switchServer(const Dict& packet)
{
    const QString group = packet.value(QStringLiteral("syncgroupid")).toString();
    Log::line(QStringLiteral("slimproto serv command - syncgroupid=%1").arg(group));
    // Set before connecting, because the HELO of the new connection carries it; send() then
    // removes it.
    if (!group.isEmpty())
        setCapability(QStringLiteral("SyncgroupID"), group);
    const Value ip = packet.value(QStringLiteral("serverip"));
    // An address that is not a number becomes nullopt, which connectIp() treats like 0: it goes
    // back to the last stored server.
    connectIp(ip.isNumber() ? std::optional<quint32>(quint32(ip.toInt())) : std::nullopt, std::nullopt);
    return true;
}

bool ZVSlimProto::isReachable() const { return server_ && server_->isReachable(); }

QString ZVSlimProto::getHost() const { return server_ ? server_->host() : QString(); }

quint32 ZVSlimProto::getServerIp() const { return server_ ? server_->ip() : 0; }

QString ZVSlimProto::getId() const { return heloPacket_.value(QStringLiteral("mac")).toString(); }

void ZVSlimProto::streamWillOpen()
{
    // Bytes left from the previous connection would be taken for the start of the new one's first
    // frame.
    heloSent_ = false;
    frames_.clear();
}

void ZVSlimProto::streamOpenCompleted(ByteStream::Side)
{
    // Has to precede the HELO, since send() refuses packets in any other state.
    setState(Connected);
    // Both sides of the pair report their opening; one HELO per connection.
    if (heloSent_)
        return;
    heloSent_ = true;
    // Decided as the HELO goes out, so that a retry of a connection that
    // dropped while a stream plays tells the server to carry on.
    const Dict status = statusCallback_.executeStatusCallbackForEvent(QString(), Value());
    const bool streaming = !status.isNull() && (status.value(QStringLiteral("isStreaming")).toBool() ||
                                                status.value(QStringLiteral("isLooping")).toBool());
    heloPacket_.insert(QStringLiteral("reconnect"), reconnect_ && streaming);
    send(heloPacket_);
}

// --- Frames from the server ------------------------------------------------------------------

bool ZVSlimProto::readData()
{
    // True says that bytes were waiting, even if they did not complete a frame.
    ByteStream* s = stream();
    if (!s || s->bytesAvailable() <= 0)
        return false;
    frames_.read([s](qint64 max) { return s->read(max); },
                 [this, s](const QByteArray& frame) {
                     dispatch(frame);
                     return stream() == s;  // a handler may have closed or replaced the connection
                 });
    return true;
}

bool ZVSlimProto::processData()
{
    // Whole frames are dispatched as they complete; only the rest of a cut one can be left.
    if (frames_.hasPartialFrame()) {
        Log::line(QStringLiteral("SlimProto: connection ended inside a frame (%1 of %2 bytes), dropped")
                      .arg(frames_.buffered())
                      .arg(frames_.packetSize()));
        frames_.clear();
    }
    return false;
}

void ZVSlimProto::dispatch(const QByteArray& frame)
{
    const QString opcode = QString::fromLatin1(frame.left(4));
    if (opcode == QLatin1String("test"))
        return;
    const ZVSlimProtoCodec::Decoded decoded = ZVSlimProtoCodec::decode(frame);
    // Malformed frames, like "test" ones, are dropped without a status to the server.
    if (decoded.outcome == Outcome::Malformed)
        return;
    Dict packet = decoded.packet;
    // The text holds the whole frame, its four opcode bytes included.
    if (decoded.outcome == Outcome::NoCodec)
        packet = Dict{{QStringLiteral("data"), ZVSlimProtoCodec::bytesText(frame)}};
    packet.insert(kOpcode, opcode);
    packet.insert(kJiffies, SlimProto::getTicks());
    bool handled = false;
    // Iterates over a copy, so a handler may subscribe or unsubscribe while the loop runs.
    const QList<ZVSPOpcodeFunction> subscribers = subscriptions_.value(opcode);
    // execute() stands left of the ||, so later subscribers still get the packet after one has
    // handled it.
    for (const ZVSPOpcodeFunction& f : subscribers)
        handled = f.execute(packet) || handled;
    // The opcode serves as the event name: an unhandled "abcd" is answered with a status whose
    // event is "abcd".
    if (!handled)
        sendStatus(opcode);
    reconnect_ = true;
}

// --- Packets to the server -------------------------------------------------------------------

bool ZVSlimProto::send(const Dict& packet)
{
    // Nothing is queued: a packet sent while the connection is down is lost, and the caller learns
    // it from the false.
    if (sState() != Connected)
        return false;
    const QString opcode = packet.value(kOpcode).toString();
    if (opcode.isEmpty()) {
        Log::line(QStringLiteral("ZVSlimProto:send - no opcode in packet"));
        return false;
    }
    Dict stamped = packet;  // the same dictionary: the caller sees its time stamp
    // Must come before encode(), which is given packet and sees the stamp through the shared
    // dictionary.
    stamped.insert(kJiffies, SlimProto::getTicks());
    const ZVSlimProtoCodec::Encoded encoded = ZVSlimProtoCodec::encode(opcode, packet, capabilities_);
    if (encoded.outcome == Outcome::Malformed)
        return false;
    // Removed after encoding, which still needs it; a HELO that fails to encode keeps it for the
    // next one.
    if (opcode == QLatin1String("HELO"))
        capabilities_.remove(QStringLiteral("SyncgroupID"));  // it goes out in one HELO only
    // Without a codec for the opcode, the body is taken from the packet's "data" text.
    const QByteArray body = encoded.outcome == Outcome::Done ? encoded.body : ZVSlimProtoCodec::textBytes(packet.value(QStringLiteral("data")));
    writeData(ZVSlimProtoCodec::clientFrame(opcode, body));
    return true;
}

bool ZVSlimProto::sendStatus(const QString& event, const Value& timestamp)
{
    Dict status = statusCallback_.executeStatusCallbackForEvent(event, timestamp);
    if (status.isNull())
        status = defaultStatusCallback(event, timestamp);  // the callback's target is gone
    return send(status);
}

Dict ZVSlimProto::defaultStatusCallback(const QString& event, const Value& timestamp) const
{
    // Describes an idle player: both buffers empty, 0 of 10000, and no time elapsed. It also
    // serves sendStatus() when the installed callback yields null.
    Dict status{{kOpcode, QStringLiteral("STAT")},
                {QStringLiteral("event"), event},
                {QStringLiteral("decodeSize"), 10000},
                {QStringLiteral("decodeFull"), 0},
                {QStringLiteral("bytesReceived"), 0},
                {QStringLiteral("bytesReceivedH"), 0},
                {QStringLiteral("bytesReceivedL"), 0},
                {QStringLiteral("elapsed_jiffies"), SlimProto::getTicks()},
                {QStringLiteral("outputSize"), 10000},
                {QStringLiteral("outputFull"), 0},
                {QStringLiteral("elapsed"), 0}};
    // Left out entirely when the caller has no server time to echo.
    if (!timestamp.isNull())
        status.insert(QStringLiteral("serverTimestamp"), timestamp);
    return status;
}

void ZVSlimProto::subscribeToOpcode(const QString& opcode, QObject* target, ZVSPOpcodeFunction::Action action)
{
    // Order of subscription is order of execution, and duplicates are kept: a target added twice
    // for an opcode gets its packets twice.
    subscriptions_[opcode].append(ZVSPOpcodeFunction(target, std::move(action)));
}

bool ZVSlimProto::unSubscribeToOpcode(const QString& opcode, QObject* target)
{
    auto it = subscriptions_.find(opcode);
    if (it == subscriptions_.end())
        return false;
    // Removes the first match only, so a target subscribed twice needs two calls. False means that
    // the target had no entry.
    for (qsizetype i = 0; i < it->size(); ++i) {
        if ((*it)[i].isActionForTarget(target)) {
            it->removeAt(i);
            return true;
        }
    }
    return false;
}

void ZVSlimProto::setStatusPacketCallback(QObject* target, ZVSPOpcodeFunction::StatusAction action)
{
    // One callback is held at a time; a new one replaces the last, including the default set at
    // construction.
    statusCallback_ = ZVSPOpcodeFunction(target, std::move(action));
}

// Sends nothing itself; the value goes out with a later HELO.
void ZVSlimProto::setCapability(const QString& name, const Value& value) { capabilities_.insert(name, value); }

// --- Recovery ----------------------------------------------------------------------------------

void ZVSlimProto::handleDisconnect(const QString& reason)
{
    Log::line(QStringLiteral("disconnecting due to %1").arg(reason));
    // Asked before the disconnection, which always cancels: only the owner's own keeps it down.
    const bool ownerCancelled = isCancelled();
    disconnect();
    // disconnect() has just set NotConnected, in which notifyNetworkConnected() does nothing;
    // Connecting lets it act before the delay is over.
    setState(Connecting);
    if (ownerCancelled)
        return;
    // bounded(4000) yields 0 to 3999, so the wait is 1.000 to 4.999 seconds; a draw of 1500 gives
    // 2.5. The spread keeps clients dropped together from returning at the same moment.
    const double delay = 1.0 + double(QRandomGenerator::global()->bounded(4000u)) / 1000.0;
    Scheduler::instance().after(this, QStringLiteral("handleDisconnect"), delay, [this] { connect(); });
}

void ZVSlimProto::handleTimer()
{
    // A timer that fires after the connection came up must not restart it; while still Connecting,
    // connect() drops the pending attempt and begins another.
    if (sState() == Connected) {
        Log::line(QStringLiteral("bogus timer"));
        return;
    }
    connect();
}

void ZVSlimProto::notifyNetworkConnected()
{
    // NotConnected means that no connection is wanted, so a returning network does not open one.
    if (sState() == NotConnected)
        return;
    // Needed even if the state is Connected: connectToAddr() would otherwise find the same address
    // already connected and keep the old stream.
    disconnect();
    connect();
}

void ZVSlimProto::hexDump(const QByteArray& bytes, const QString& message)
{
    Log::line(message);
    // Two hex digits per byte, separated by spaces: the bytes 10 and 255 are logged as "0a ff".
    Log::line(QString::fromLatin1(bytes.toHex(' ')));
}
