// ZVSqueezeNetwork: the online service (MySqueezebox) as a server. It speaks
// the same protocols as a local server but has no library and no
// Wake-on-LAN, never starts the local player, signs its account parameters,
// and opens the account set-up when the service says a player must be
// registered. Its addresses, domains, names, API client id and signing secret
// are settings (OnlineServiceSettings) whose defaults never change.
#pragma once

#include "OnlineServiceAccess.h"
#include "ZVServer.h"

#include <QString>
#include <QStringList>

#include <functional>

// The service's configuration, from the application state; a value not stored there is its default.
struct OnlineServiceSettings {
    QString address;      // a base address on port 9000
    QString domain;       // the current domain
    QString olderDomain;  // reachability is asked for it
    QString olderHost;    // the host players are sent to while context menus are not offered
    QString name;
    QString testAddress;
    QStringList testDomains;  // two
    QString testOlderDomain;
    QString testOlderHost;
    QString testName;
    QString clientId;  // 40 lower-case hex digits
    QString secret;    // 40 lower-case hex digits; never logged

    static OnlineServiceSettings current();
};

class ZVSqueezeNetwork final : public ZVServer {
    Q_OBJECT
public:
    // The listed server with the service's (or the test service's) address, else a new one, listed.
    static ZVServer* init();
    static ZVServer* initTestSN();
    // The service when its older domain is reachable, else none; from any thread.
    static ZVServer* reachableSqueezeNetwork();
    static ZVServer* reachableTestSqueezeNetwork();
    static ZVServer* findSqueezeNetwork();
    // The text names the service (its current or older domain) / its test instance.
    static bool isSqueezeNetwork(const QString& url);
    static bool isTestSN(const QString& url);

    // Opens the account set-up menu; false when it cannot be shown now (a
    // modal screen is up: tried again 1 s later). Installed by the menus.
    using AccountSetup = std::function<bool(ZVSqueezeNetwork& service)>;
    static void setAccountSetup(AccountSetup setup);
    static constexpr double kSetupRetry = 1.0;

    bool didStartSetup() const { return didStartSetup_; }
    void launchSetupWindow();

    // --- What the online service answers differently ------------------------------
    QString host() const override;
    bool isSqueezeNetwork() const override { return true; }
    bool hasMyMusic() const override { return false; }
    QStringList menuItemIgnoreList() const override;
    int menuItemReplaceZOrvo(const QString& menuId) const override;
    void updateNodeforZorvo(Dict menuItem) const override;
    int getZorvoMenuItems() const override { return 0; }
    bool hasOtherConfigMenu() const override { return false; }
    QObject* activeConfigMenu() override;
    // "client_id" and "sig" (SHA-1 of client_id, the id, email, the address,
    // password, the password and the secret) when "email" or "password" is there.
    void signParams(const Dict& params) const override;
    void initAudioStream() override {}
    void updateServerCallback(const Dict& status) override;
    // Never matched against the saved configurations.
    void loadConfigData() override {}

private:
    ZVSqueezeNetwork(const QUrl& baseURL, const QString& name, bool test);
    static ZVServer* make(bool test);

    bool test_ = false;
    bool didStartSetup_ = false;
};

// What start-up and the settings ask of the online service, answered by it.
class ZVOnlineServiceAccess final : public OnlineServiceAccess {
public:
    bool isSqueezeNetwork(const QString& url) const override { return ZVSqueezeNetwork::isSqueezeNetwork(url); }
    bool isTestSN(const QString& url) const override { return ZVSqueezeNetwork::isTestSN(url); }
    ZVServer* reachableSqueezeNetwork() override { return ZVSqueezeNetwork::reachableSqueezeNetwork(); }
    ZVServer* reachableTestSqueezeNetwork() override { return ZVSqueezeNetwork::reachableTestSqueezeNetwork(); }
};
