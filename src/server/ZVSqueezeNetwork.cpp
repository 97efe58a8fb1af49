/*
 * Represents the online music service, and its test twin, as a server in the common server list.
 * Its addresses, names and signing values come from the app state, with built-in defaults, and are
 * read afresh as one OnlineServiceSettings whenever they are needed. make looks the service up by
 * its normalized address and creates it on the main thread only if it is not listed yet. Statuses
 * pass through here on their way to ZVServer, so that a player that must be registered can start
 * the account set-up. The remaining overrides adapt the host, the menus and the signing of
 * requests.
 */
#include "ZVSqueezeNetwork.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "DictionaryZorvo.h"
#include "HostLookup.h"
#include "Log.h"
#include "MainThread.h"
#include "Scheduler.h"
#include "StringZorvo.h"

#include <QCoreApplication>

namespace {

// What the service was known by when these values were chosen; they never change from run to run.
namespace Default {
// Each of these holds only until the app state has a non-empty value under the matching key.
const QString address = QStringLiteral("http://www.mysqueezebox.com:9000");
const QString domain = QStringLiteral("mysqueezebox.com");
const QString olderDomain = QStringLiteral("squeezenetwork.com");
const QString olderHost = QStringLiteral("www.squeezenetwork.com");
const QString name = QStringLiteral("mysqueezebox.com");
const QString testAddress = QStringLiteral("http://www.test.mysqueezebox.com:9000");
const QStringList testDomains{QStringLiteral("test.mysqueezebox.com"), QStringLiteral("test.squeezenetwork.com")};
const QString testOlderDomain = QStringLiteral("test.squeezenetwork.com");
const QString testOlderHost = QStringLiteral("www.test.squeezenetwork.com");
const QString testName = QStringLiteral("test.mysqueezebox.com");
const QString clientId = QStringLiteral("2c512f08fcacd28bea08de923bab54afd404e04b");
const QString secret = QStringLiteral("8b41a420ebd908491eb0c4b6c4e253867f06c995");
}  // namespace Default

// An empty text counts as not set, so clearing a setting brings the default back instead of
// leaving the service without an address.
QString setting(const QString& key, const QString& fallback)
{
    const Value v = AppDelegate::shared().getAppStateForKey(key);
    return v.isString() && !v.stringPtr()->isEmpty() ? *v.stringPtr() : fallback;
}

// Entries that are empty or no text are dropped, and the default steps in only when none is left:
// a list of one good and one empty entry gives just the good one.
QStringList settingList(const QString& key, const QStringList& fallback)
{
    QStringList out;
    for (const Value& v : AppDelegate::shared().getAppStateForKey(key).toList()) {
        if (v.isString() && !v.stringPtr()->isEmpty())
            out.append(*v.stringPtr());
    }
    return out.isEmpty() ? fallback : out;
}

// Shared by the service and its test twin. It is empty until setAccountSetup fills it, which
// launchSetupWindow tests for.
ZVSqueezeNetwork::AccountSetup& accountSetup()
{
    static ZVSqueezeNetwork::AccountSetup setup;
    return setup;
}

}  // namespace

OnlineServiceSettings OnlineServiceSettings::current()
{
    // The state belongs to the main thread; start-up threads ask there.
    return onMainThread([] {
        namespace K = AppStateKey;
        // All values are read in one go on the main thread, so a caller gets a consistent set and
        // may use it on its own thread.
        OnlineServiceSettings s;
        s.address = setting(K::onlineServiceURL, Default::address);
        s.domain = setting(K::onlineServiceDomain, Default::domain);
        s.olderDomain = setting(K::onlineServiceOlderDomain, Default::olderDomain);
        s.olderHost = setting(K::onlineServiceOlderHost, Default::olderHost);
        s.name = setting(K::onlineServiceName, Default::name);
        s.testAddress = setting(K::onlineServiceTestURL, Default::testAddress);
        s.testDomains = settingList(K::onlineServiceTestDomains, Default::testDomains);
        s.testOlderDomain = setting(K::onlineServiceTestOlderDomain, Default::testOlderDomain);
        s.testOlderHost = setting(K::onlineServiceTestOlderHost, Default::testOlderHost);
        s.testName = setting(K::onlineServiceTestName, Default::testName);
        s.clientId = setting(K::onlineServiceClientId, Default::clientId);
        s.secret = setting(K::onlineServiceSecret, Default::secret);
        return s;
    });
}

// --- Construction and lookup ---------------------------------------------------------------

ZVSqueezeNetwork::ZVSqueezeNetwork(const QUrl& baseURL, const QString& name, bool test) : ZVServer(baseURL), test_(test)
{
    name_ = name;
    // ZVServer::applyVersion decides only while this is 1, so with 0 the version in a status
    // leaves it alone.
    capabilities_.canContextMenu = 0;  // until the service's stream names it
    WOLPort_ = 0;
    browseagelimit_ = 100;
}

ZVServer* ZVSqueezeNetwork::make(bool test)
{
    const OnlineServiceSettings settings = OnlineServiceSettings::current();
    // The list is searched by this form, so findSqueezeNetwork has to normalize in the same way or
    // it would miss the service made here.
    const QString address = normalizeURL(test ? settings.testAddress : settings.address);
    // Search and creation form one step on the main thread; split up, two threads could both find
    // nothing and each make a service. The captures by reference hold because the call waits for
    // the result.
    return onMainThread([&]() -> ZVServer* {
        if (ZVServer* listed = findServer(address))
            return listed;
        auto* service = new ZVSqueezeNetwork(QUrl(address), test ? settings.testName : settings.name, test);  // owned by the list
        service->initOnMainThread();
        return service;
    });
}

ZVServer* ZVSqueezeNetwork::init() { return make(false); }

ZVServer* ZVSqueezeNetwork::initTestSN() { return make(true); }

// Probes the older domain, not the host of the configured address. If that does not answer,
// nothing is made and the result is null.
ZVServer* ZVSqueezeNetwork::reachableSqueezeNetwork()
{
    return Reachability::isHostReachable(OnlineServiceSettings::current().olderDomain) ? init() : nullptr;
}

ZVServer* ZVSqueezeNetwork::reachableTestSqueezeNetwork()
{
    return Reachability::isHostReachable(OnlineServiceSettings::current().testOlderDomain) ? initTestSN() : nullptr;
}

// Looks for the regular service only and never creates it; null means it is not listed.
ZVServer* ZVSqueezeNetwork::findSqueezeNetwork() { return findServer(normalizeURL(OnlineServiceSettings::current().address)); }

bool ZVSqueezeNetwork::isSqueezeNetwork(const QString& url)
{
    if (url.isEmpty())
        return false;
    const OnlineServiceSettings s = OnlineServiceSettings::current();
    // A plain search within the text. With the defaults the test domains contain the regular ones,
    // so a test address matches here too; isTestSN tells the two apart.
    return url.contains(s.olderDomain) || url.contains(s.domain);
}

bool ZVSqueezeNetwork::isTestSN(const QString& url)
{
    if (url.isEmpty())
        return false;
    for (const QString& domain : OnlineServiceSettings::current().testDomains) {
        if (url.contains(domain))
            return true;
    }
    return false;
}

// --- Account set-up ---------------------------------------------------------------------------

void ZVSqueezeNetwork::setAccountSetup(AccountSetup setup) { accountSetup() = std::move(setup); }

// Runs the installed set-up and tries again after kSetupRetry for as long as it returns false.
// Without an installed set-up it logs once and gives up, with no retry.
void ZVSqueezeNetwork::launchSetupWindow()
{
    // A direct call may come while a retry is waiting; dropping that one keeps a single chain of
    // attempts.
    Scheduler::instance().cancel(this, QStringLiteral("launchSetupWindow"));
    const AccountSetup& setup = accountSetup();
    if (!setup) {
        Log::once(QStringLiteral("Account set-up of the online service: not there"));
        return;
    }
    if (!setup(*this))
        Scheduler::instance().after(this, QStringLiteral("launchSetupWindow"), kSetupRetry, [this] { launchSetupWindow(); });
}

// There is no menu object to hand out: asking for one starts the set-up instead, and callers must
// cope with null.
QObject* ZVSqueezeNetwork::activeConfigMenu()
{
    launchSetupWindow();
    return nullptr;
}

void ZVSqueezeNetwork::updateServerCallback(const Dict& status)
{
    const Value players = status.isNull() ? Value() : status.value(QStringLiteral("players_loop"));
    if (players.isList()) {
        for (const Value& entry : players.toList()) {
            const Dict player = entry.toDict();
            // The presence of the entry counts, not its value: even a "must_register" of 0 asks
            // for the set-up.
            if (player.isNull() || player.value(QStringLiteral("must_register")).isNull())
                continue;
            // Starts once per object. While another server is current the flag stays clear, so a
            // later status can still start the set-up.
            if (!didStartSetup_ && isCurrentServer()) {
                didStartSetup_ = true;
                launchSetupWindow();
            }
        }
    }
    // Runs in every case, after the check above; the base version deals with a null status itself.
    ZVServer::updateServerCallback(status);
}

// --- What the service answers differently -------------------------------------------------------

QString ZVSqueezeNetwork::host() const
{
    // The question goes to whichever server is current, not to this object. With no current
    // server, or one without context menus, the older host is used.
    ZVServer* current = currentServer();
    if (current && current->canContextMenu())
        return url().host();
    const OnlineServiceSettings s = OnlineServiceSettings::current();
    return test_ ? s.testOlderHost : s.olderHost;
}

QStringList ZVSqueezeNetwork::menuItemIgnoreList() const
{
    return {QStringLiteral("playerpower"), QStringLiteral("settingsRepeat"), QStringLiteral("settingsShuffle"),
            QStringLiteral("settingsSync"), QStringLiteral("settingsPlaylistMode")};
}

int ZVSqueezeNetwork::menuItemReplaceZOrvo(const QString& menuId) const { return menuId == QLatin1String("radios") ? 128 : 0; }

void ZVSqueezeNetwork::updateNodeforZorvo(Dict menuItem) const
{
    // The base goes first so that it cannot overwrite the text set below. The Dict is passed by
    // value but shares its content, so the insert reaches the caller's item.
    ZVServer::updateNodeforZorvo(menuItem);
    if (!menuItem.isNull() && stringForKey(menuItem, QStringLiteral("id")) == QLatin1String("radios"))
        menuItem.insert(QStringLiteral("text"), QCoreApplication::translate("ZVServer", "Radios"));
}

void ZVSqueezeNetwork::signParams(const Dict& params) const
{
    if (params.isNull())
        return;
    const Value email = params.value(QStringLiteral("email"));
    const Value password = params.value(QStringLiteral("password"));
    // Only requests with an email or a password are signed; others stay as they are, without a
    // client id.
    if (email.isNull() && password.isNull())
        return;
    const OnlineServiceSettings s = OnlineServiceSettings::current();
    // The copy shares its content with params, so the client id and the signature appear in the
    // caller's dictionary although it is passed as const.
    Dict writable = params;
    writable.insert(QStringLiteral("client_id"), s.clientId);
    writable.remove(QStringLiteral("sig"));
    // Names and values are joined without separators, in the fixed order client_id, email,
    // password, with the secret at the end. An email of "a" and a password of "b" add
    // "emailapasswordb" after the id. The order and the texts are part of the hash: any change
    // gives another signature.
    QString text = QStringLiteral("client_id") + s.clientId;
    if (!email.isNull())
        text += QStringLiteral("email") + textForm(email);
    if (!password.isNull())
        text += QStringLiteral("password") + textForm(password);
    text += s.secret;
    writable.insert(QStringLiteral("sig"), getSHA1Hash(text));
}
