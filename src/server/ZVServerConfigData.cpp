// ZVServer: the saved per-server configuration ("serverconfigs") and Wake-on-LAN.
#include "ZVServer.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "DictionaryZorvo.h"
#include "Log.h"
#include "MacAddress.h"
#include "ServerEvents.h"
#include "WakeOnLan.h"

namespace {

const QString kName = QStringLiteral("name");
const QString kMAC = QStringLiteral("MAC");
const QString kURL = QStringLiteral("URL");
const QString kConfiguredName = QStringLiteral("configuredName");
const QString kUseWOL = QStringLiteral("useWOL");
const QString kWOLPort = QStringLiteral("WOLPort");
const QString kWOLMAC = QStringLiteral("WOLMAC");
const QString kManualConfig = QStringLiteral("manualConfig");

// Six lower-case, zero-padded groups; empty for a text that is no hardware address.
QString canonicalMAC(const Value& text) { return text.isString() ? MacAddress::toText(MacAddress::parse(*text.stringPtr())) : QString(); }

List storedRecords()
{
    return AppDelegate::shared().getAppStateForKey(AppStateKey::serverconfigs).toList();
}

// Leaves the key out for an empty text, so a reader finds it missing instead of stored as empty.
void putIfAny(Dict& d, const QString& key, const QString& text)
{
    if (!text.isEmpty())
        d.insert(key, text);
}

}  // namespace

// When both hardware addresses are known they decide alone: a mismatch returns false even if name
// and URL agree.
bool ZVServer::isConfigRecord(const Dict& record)
{
    if (record.isNull())
        return false;
    const QString mine = MAC();
    const QString theirs = canonicalMAC(record.value(kMAC));
    if (!mine.isEmpty() && !theirs.isEmpty())
        return mine == theirs;
    const QString recordName = stringForKey(record, kName);
    if (hasName() && name_ == recordName)
        return true;
    // Two set names that differ never match here, whatever the URLs. An unnamed server and a
    // record named "Den" do match when their URLs are equal.
    return (!hasName() || recordName.isEmpty()) && stringForKey(record, kURL) == urlIdentity();
}

void ZVServer::loadConfigData()
{
    const List records = storedRecords();
    for (const Value& entry : records) {
        if (isConfigRecord(entry.toDict())) {
            setConfigData(entry.toDict());
            return;
        }
    }
    // The empty record puts the port back to its default and drops the configured wake-up address.
    // manualServerConfig_ and useWOL_ keep their values, because setConfigData changes them only
    // when their keys are present.
    setConfigData(Dict());
}

void ZVServer::setConfigData(const Dict& record)
{
    AppDelegate& app = AppDelegate::shared();
    const QString legacy = canonicalMAC(app.getAppStateForKey(AppStateKey::WOLMAC));
    const QString recordName = stringForKey(record, kName);
    // Both names set and different can only come from a match by hardware address, so the server
    // was renamed and its record must be rewritten under the new name.
    const bool nameMoved = !recordName.isEmpty() && hasName() && recordName != name_;

    QString configured = stringForKey(record, kConfiguredName);
    if (configured.isEmpty())
        configured = recordName;
    if (configured != configuredName_)  // an empty record announces no new name
        setConfiguredName(configured);
    const Value port = record.value(kWOLPort);
    setWOLPort(port.isNull() ? kDefaultWOLPort : int(port.toInt()));  // a stored port that is none stays unused
    setWOLMAC(stringForKey(record, kWOLMAC));
    if (record.contains(kManualConfig))
        manualServerConfig_ = record.value(kManualConfig).toBool();
    // Must follow the port and the wake-up address: a changed value makes setUseWOL call doWOL at
    // once, which reads both.
    if (record.contains(kUseWOL))
        setUseWOL(int(intForKey(record, kUseWOL)));

    if (!legacy.isEmpty() && (legacy == MAC() || legacy == WOLMAC())) {
        // The one address kept before there were records belongs to this server.
        app.removeAppStateForKey(AppStateKey::WOLMAC);
        // Adds the waking bit and keeps the others: 16 becomes 272, which still wakes on request
        // only.
        setUseWOL(useWOL_ | kWakeOnLan);
        storeConfigData();
    } else if (nameMoved) {
        storeConfigData();
    }
}

void ZVServer::storeConfigData()
{
    const List records = storedRecords();
    Dict old = Dict::null();
    for (const Value& entry : records) {
        if (isConfigRecord(entry.toDict())) {
            old = entry.toDict();
            break;
        }
    }
    replaceConfigData(old, records);
}

// Builds the record afresh from the members and puts it last in the list. Keys of the old record
// that are not written below are lost; with a null old record nothing is removed.
void ZVServer::replaceConfigData(const Dict& old, const List& records)
{
    List out;
    for (const Value& entry : records) {
        if (!(old && entry.toDict().same(old)))
            out.append(entry);
    }
    Dict record;
    putIfAny(record, kName, name_);
    putIfAny(record, kMAC, MAC());
    record.insert(kURL, urlIdentity());
    putIfAny(record, kConfiguredName, configuredName_);
    record.insert(kUseWOL, useWOL_);
    record.insert(kWOLPort, WOLPort_);
    // Stores the address in effect, which may be the found one. On loading, setWOLMAC clears it
    // again if it equals MAC(); if MAC() is then unknown, it stays as the configured address.
    putIfAny(record, kWOLMAC, WOLMAC());
    record.insert(kManualConfig, manualServerConfig_);
    out.append(record);
    AppDelegate::shared().addAppState(out, AppStateKey::serverconfigs, true);
}

void ZVServer::setUseWOL(int bits)
{
    if (bits == useWOL_)
        return;
    // Set before the notification and doWOL, which tests the new bits. Nothing is saved here; that
    // takes storeConfigData.
    useWOL_ = bits;
    launchNotifications(ServerEvent::ServerNameChanged);
    doWOL(false);
}

bool ZVServer::setWOLPort(int port)
{
    // doWOL narrows the port to 16 bits, and this range keeps that cast from changing the number.
    if (port < 1 || port > 65535) {
        Log::line(QStringLiteral("Wake-on-LAN port %1 of %2 is not a port: %3 kept").arg(port).arg(urlIdentity()).arg(WOLPort_));
        return false;
    }
    WOLPort_ = port;
    return true;
}

QString ZVServer::WOLMAC() { return WOLMAC_.isEmpty() ? MAC() : WOLMAC_; }

void ZVServer::setWOLMAC(const QString& text)
{
    QString mac = canonicalMAC(text);
    if (mac == MAC())
        mac.clear();
    WOLMAC_ = mac;
}

void ZVServer::doWOL(bool explicitRequest)
{
    // With 256 both automatic and explicit calls send; with 272 only explicit ones do; with 16
    // alone none does.
    if (!(useWOL_ & kWakeOnLan))
        return;
    if (!explicitRequest && (useWOL_ & kWakeOnRequestOnly))
        return;
    const QByteArray mac = MacAddress::parse(WOLMAC());
    if (mac.isEmpty())
        return;
    WakeOnLan::send(mac, quint16(WOLPort_), ip());
}
