// OnlineServiceDouble: a stand-in of the online service on loopback: a server
// double whose HTTP "Server" field names the service, whose status can list
// players that must be registered, and which answers every command carrying
// account parameters ("email", "password") only when it also carries the
// client id and the signature that the client id and secret give:
// SHA-1 of "client_id", the id, "email", the address, "password", the
// password and the secret, as 40 lower-case hex digits.
#pragma once

#include "ServerDouble.h"
#include "Value.h"

#include <QList>
#include <QString>
#include <QStringList>

class OnlineServiceDouble {
public:
    OnlineServiceDouble(const QString& clientId, const QString& secret);

    bool start() { return server_.start(); }
    ServerDouble& server() { return server_; }
    // "localhost:<port>": the service is known by a name, not by the address local servers have.
    QString address() const;

    // The status lists these players, each with "must_register".
    void setMustRegister(const QStringList& playerIDs);

    // The account parameters of every signed command, as received ("email",
    // "password", "client_id", "sig"), and whether the signature held.
    struct AccountCommand {
        Dict params;
        bool signatureValid = false;
    };
    const QList<AccountCommand>& accountCommands() const { return account_; }

    static QString signature(const QString& clientId, const QString& secret, const Dict& params);

private:
    Value answer(const List& words);

    ServerDouble server_;
    QString clientId_;
    QString secret_;
    QList<AccountCommand> account_;
};
