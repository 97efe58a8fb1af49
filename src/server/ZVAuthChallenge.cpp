/*
 * Answers an authentication challenge through a callback that runs at most once. respond() tries
 * the server's own credential, then the one the store holds for host, port and realm, then hands
 * the challenge to the prompt. The failure count given by the request moves the choice along, so a
 * refused credential is not offered for ever.
 */
#include "ZVAuthChallenge.h"

#include "Log.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

namespace {
ZVAuthChallenge::QuestProvider& questProvider()
{
    // Made on the first call, so a provider can be set whatever the order in which static objects
    // are built.
    static ZVAuthChallenge::QuestProvider provider;
    return provider;
}
}

ZVAuthChallenge::ZVAuthChallenge(const QString& host, quint16 port, const QString& realm, int previousFailureCount,
                                 bool fromServer, Answer answer)
    : host_(host), port_(port), realm_(realm), failures_(previousFailureCount), fromServer_(fromServer), answer_(std::move(answer))
{
}

ProtectionSpace ZVAuthChallenge::protectionSpace() const
{
    ProtectionSpace space;
    space.host = host_;
    space.port = port_;
    space.realm = realm_;
    return space;
}

std::optional<Credential> ZVAuthChallenge::proposedCredential() const
{
    return CredentialStore::shared().defaultCredential(protectionSpace());
}

void ZVAuthChallenge::useCredential(const Credential& credential)
{
    // The callback is moved out and cleared before it runs: isAnswered() is already true inside
    // it, and a second useCredential() or cancel() does nothing.
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    if (answer)
        answer(credential);
}

void ZVAuthChallenge::cancel()
{
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    if (answer)
        answer(std::nullopt);
}

QString ZVAuthChallenge::realmOf(const QString& field)
{
    const QString realm = field.isNull() ? QString() : ZVNotificationStream::realmFromChallenge(field);
    return realm.isEmpty() ? QString::fromLatin1(kDefaultRealm) : realm;
}

void ZVAuthChallenge::respond(ZVServer* server, const std::shared_ptr<ZVAuthChallenge>& challenge)
{
    if (!challenge)
        return;
    const bool own = server && challenge->isFromServer();
    if (own && challenge->previousFailureCount() == 0) {
        if (const std::optional<Credential> credential = server->URLCredential()) {
            challenge->useCredential(*credential);
            return;
        }
    }
    // Here the server's own credential is missing or has been refused, so it is cleared before
    // another is tried.
    if (own)
        server->setURLCredential(std::nullopt);
    const std::optional<Credential> proposed = challenge->proposedCredential();
    // Example: the own credential is refused (count 1), so the stored one is tried; refused again
    // (count 2), it only goes to the prompt as a proposal.
    if (challenge->previousFailureCount() <= 1 && proposed) {
        if (own)
            server->setURLCredential(proposed);
        challenge->useCredential(*proposed);
        return;
    }
    // The prompt names the server and stores what the user gives as its
    // credential: a cover on another host does not get to ask.
    if (!own) {
        Log::line(QStringLiteral("Authentication asked by %1:%2 is not answered").arg(challenge->host()).arg(challenge->port()));
        challenge->cancel();
        return;
    }
    ZVPasswordQuest* quest = showPasswordQuest();
    if (!quest) {
        challenge->cancel();
        return;
    }
    quest->setServer(server, challenge, proposed);
}

void ZVAuthChallenge::setPasswordQuestProvider(QuestProvider provider) { questProvider() = std::move(provider); }

ZVPasswordQuest* ZVAuthChallenge::showPasswordQuest()
{
    const QuestProvider& provider = questProvider();
    return provider ? provider() : nullptr;
}
