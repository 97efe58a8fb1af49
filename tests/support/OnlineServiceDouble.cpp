/*
 * Recognises account commands among those reaching the wrapped server double and replies according
 * to their signature. The constructor hooks answer() into the Comet double; from there a command's
 * "key:value" words become parameters, signature() recomputes the expected digest from them, and
 * the outcome is recorded before the reply is chosen.
 */
#include "OnlineServiceDouble.h"

#include "ServerStatusData.h"

#include <QCryptographicHash>

OnlineServiceDouble::OnlineServiceDouble(const QString& clientId, const QString& secret) : clientId_(clientId), secret_(secret)
{
    server_.http().setServerHeader("MySqueezebox (8.0)");
    server_.cometd().addResponder([this](const QString&, const List& words) { return answer(words); });
}

QString OnlineServiceDouble::address() const { return QStringLiteral("localhost:%1").arg(const_cast<ServerDouble&>(server_).httpPort()); }

// Each player's name is made from the last two characters of its id, so an id ending in "01" is
// listed as "Player 01".
void OnlineServiceDouble::setMustRegister(const QStringList& playerIDs)
{
    List players;
    for (const QString& id : playerIDs) {
        Dict p = ServerStatusData::player(id, QStringLiteral("Player ") + id.right(2));
        p.insert(QStringLiteral("must_register"), 1);
        players.append(p);
    }
    server_.cometd().setReply(QStringLiteral("serverstatus"), ServerStatusData::withPlayers(players));
}

QString OnlineServiceDouble::signature(const QString& clientId, const QString& secret, const Dict& params)
{
    // The order of the parts is fixed, and an absent parameter leaves out its name as well as its
    // value. Client id "c1", password "pw" and secret "s" without an email hash the text
    // "client_idc1passwordpws".
    QString text = QStringLiteral("client_id") + clientId;
    if (params.contains(QStringLiteral("email")))
        text += QStringLiteral("email") + params.value(QStringLiteral("email")).toString();
    if (params.contains(QStringLiteral("password")))
        text += QStringLiteral("password") + params.value(QStringLiteral("password")).toString();
    text += secret;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

Value OnlineServiceDouble::answer(const List& words)
{
    // "key:value" words after the command's own.
    Dict params;
    // The split is at the first colon, so a value may hold colons itself. Words without a colon,
    // or starting with one, are skipped.
    for (const Value& w : words) {
        const QString word = w.toString();
        const qsizetype colon = word.indexOf(u':');
        if (colon > 0)
            params.insert(word.left(colon), word.mid(colon + 1));
    }
    // Either parameter alone makes it an account command; a client id or signature without them
    // does not.
    if (!params.contains(QStringLiteral("email")) && !params.contains(QStringLiteral("password")))
        return Value();
    AccountCommand c;
    c.params = params;
    // signature() reads only the email and password from the parameters, so the received "sig"
    // does not enter its own check.
    c.signatureValid = params.value(QStringLiteral("client_id")).toString() == clientId_ &&
                       params.value(QStringLiteral("sig")).toString() == signature(clientId_, secret_, params);
    // Recorded before the check decides the reply, so rejected commands are listed too.
    account_.append(c);
    if (!c.signatureValid)
        return Dict{{QStringLiteral("count"), 0}, {QStringLiteral("networkerror"), QStringLiteral("invalid signature")}};
    return Dict{{QStringLiteral("count"), 1},
                {QStringLiteral("item_loop"), List{Dict{{QStringLiteral("text"), QStringLiteral("Registered")}}}}};
}
