// ZVAuthChallenge: one HTTP Basic challenge met by a request, answered once:
// with a credential (the request goes out again carrying it) or by
// cancelling (the request fails). respond() decides the answer as the
// requests do: the server's own credential, the stored one, or the prompt.
#pragma once

#include "CredentialStore.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ZVServer;
class ZVAuthChallenge;

// What the password prompt offers the requests.
class ZVPasswordQuest {
public:
    virtual ~ZVPasswordQuest() = default;
    // Fills the prompt for one challenge; the prompt answers the challenge itself.
    virtual void setServer(ZVServer* server, const std::shared_ptr<ZVAuthChallenge>& challenge,
                           const std::optional<Credential>& proposed) = 0;
};

class ZVAuthChallenge {
public:
    using Answer = std::function<void(const std::optional<Credential>& credential)>;

    static constexpr const char* kDefaultRealm = "SqueezeCenter";

    // host and port: where the challenge came from; fromServer: that is the
    // request's server's own host and port.
    ZVAuthChallenge(const QString& host, quint16 port, const QString& realm, int previousFailureCount, bool fromServer,
                    Answer answer);

    QString host() const { return host_; }
    quint16 port() const { return port_; }
    QString realm() const { return realm_; }
    ProtectionSpace protectionSpace() const;
    int previousFailureCount() const { return failures_; }
    bool isFromServer() const { return fromServer_; }
    // The credential the store keeps for this protection space.
    std::optional<Credential> proposedCredential() const;

    void useCredential(const Credential& credential);
    void cancel();
    bool isAnswered() const { return !answer_; }

    // The realm named by a "WWW-Authenticate" field; "SqueezeCenter" when it names none.
    static QString realmOf(const QString& field);

    // Answers the challenge for a request of that server: the server's own
    // credential on a first attempt, the stored one up to one failure, else the
    // password prompt; a challenge from another host never sees the server's
    // credential nor changes it.
    static void respond(ZVServer* server, const std::shared_ptr<ZVAuthChallenge>& challenge);

    // The password prompt: the provider gives it, or none when it cannot be
    // shown now. Without a provider (no prompt screen yet) the challenge is cancelled.
    using QuestProvider = std::function<ZVPasswordQuest*()>;
    static void setPasswordQuestProvider(QuestProvider provider);
    static ZVPasswordQuest* showPasswordQuest();

private:
    QString host_;
    quint16 port_;
    QString realm_;
    int failures_;
    bool fromServer_;
    Answer answer_;
};
