/*
 * Answers discovery datagrams on the loopback address, with a name, version and id that start out
 * as those of a captured reply. Each request is recorded and announced first, even when the double
 * is silent; then either the scripted raw replies or one built from the request go back to the
 * sender.
 */
#include "DiscoveryDouble.h"

#include "Captures.h"

#include <QHostAddress>

namespace {

// tag -> value of a captured "E" reply.
QList<QPair<QByteArray, QByteArray>> entries(const QByteArray& reply)
{
    QList<QPair<QByteArray, QByteArray>> out;
    // After the leading letter each entry is a four-byte tag, a length byte and the value: "NAME",
    // 3, "abc" takes 8 bytes. An entry that runs past the end stops the reading.
    qsizetype at = 1;
    while (at + 5 <= reply.size()) {
        const QByteArray tag = reply.mid(at, 4);
        // Without uchar, a length above 127 would turn negative where char is signed.
        const qsizetype n = uchar(reply[at + 4]);
        if (at + 5 + n > reply.size())
            break;
        out.append({tag, reply.mid(at + 5, n)});
        at += 5 + n;
    }
    return out;
}

QByteArray captured(const QByteArray& tag)
{
    static const auto all = entries(Captures::bytes(QStringLiteral("discovery/e-reply.bin")));
    for (const auto& e : all) {
        if (e.first == tag)
            return e.second;
    }
    return QByteArray();
}

}  // namespace

DiscoveryDouble::DiscoveryDouble(QObject* parent)
    : QObject(parent),
      name_(QString::fromUtf8(captured("NAME"))),
      version_(QString::fromUtf8(captured("VERS"))),
      uuid_(QString::fromUtf8(captured("UUID")))
{
    socket_.setHandler([this](const UdpSocket::Datagram& d) {
        requests_.append(d.data);
        Q_EMIT requestReceived(d.data);
        if (silent_)
            return;
        // Raw replies replace the built answer whatever was asked. An empty answer, as for an
        // unknown request letter, is not sent.
        const QList<QByteArray> replies = raw_.isEmpty() ? QList<QByteArray>{answer(d.data)} : raw_;
        for (const QByteArray& r : replies) {
            if (!r.isEmpty())
                socket_.send(r, d.sender, d.senderPort);
        }
    });
}

bool DiscoveryDouble::listen(quint16 port) { return socket_.open(port, QHostAddress(QHostAddress::LocalHost).toIPv4Address()); }

QByteArray DiscoveryDouble::answer(const QByteArray& request) const
{
    if (request.startsWith('d')) {
        // The name is cut to 16 bytes and filled with zeros to 17, so at least one zero ends it:
        // "abc" gets 14.
        QByteArray name = name_.toUtf8().left(16);
        name.append(QByteArray(17 - name.size(), '\0'));
        return "D" + name;
    }
    if (!request.startsWith('e'))
        return QByteArray();
    QByteArray reply("E");
    qsizetype at = 1;
    while (at + 5 <= request.size()) {
        const QByteArray tag = request.mid(at, 4);
        const qsizetype n = uchar(request[at + 4]);
        // Moves on before the tag is looked at; the continue for an unknown tag would otherwise
        // loop forever.
        at += 5 + n;
        QByteArray value;
        if (tag == "NAME")
            value = name_.toUtf8();
        else if (tag == "JSON")
            value = jsonPort_.toUtf8();
        else if (tag == "VERS")
            value = version_.toUtf8();
        else if (tag == "UUID")
            value = uuid_.toUtf8();
        else if (tag == "IPAD")
            value = "127.0.0.1";
        else
            continue;
        // The length has a single byte, so 255 is the most it can state.
        value.truncate(255);
        reply += tag + char(value.size()) + value;
    }
    return reply;
}
