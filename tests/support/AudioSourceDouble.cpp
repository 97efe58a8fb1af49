/*
 * Plays an HTTP audio server on loopback that gives every connection the same scripted reply. Each
 * accepted socket gets a Connection with its own writer; once the request's blank line has
 * arrived, the request is recorded and announced, and the reply goes out with its cuts. At a hold
 * the writer stops until releaseHeld() lets it go on. A connection leaves the list when its socket
 * disconnects.
 */
#include "AudioSourceDouble.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

AudioSourceDouble::AudioSourceDouble(quint16 port, QObject* parent)
    : QObject(parent), wantedPort_(port), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &AudioSourceDouble::accept);
}

AudioSourceDouble::~AudioSourceDouble() { dropConnections(); }

bool AudioSourceDouble::listen() { return listen(QStringLiteral("127.0.0.1")); }

// Calling it again is harmless: a server that already listens returns true and keeps its first
// address.
bool AudioSourceDouble::listen(const QString& loopbackAddress)
{
    return server_->isListening() || server_->listen(QHostAddress(loopbackAddress), wantedPort_);
}

quint16 AudioSourceDouble::port() const { return server_->serverPort(); }

QString AudioSourceDouble::hostPort() const { return QStringLiteral("%1:%2").arg(server_->serverAddress().toString()).arg(port()); }

QByteArray AudioSourceDouble::replyHeader(const QByteArray& contentType, int status)
{
    const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Error";
    QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    h += "Server: Logitech Media Server (8.3.0 - TRUNK)\r\n";
    h += "Connection: close\r\n";
    h += "Content-Type: " + contentType + "\r\n";
    for (const char* cookie : {"albumView", "expandPlayerControl", "expanded-MY_MUSIC", "expanded-FAVORITES", "expanded-PLUGINS",
                               "expanded-PLUGIN_MY_APPS_MODULE_NAME", "expanded-RADIO"})
        h += QByteArray("Set-Cookie: Squeezebox-") + cookie + "=; path=/\r\n";
    return h + "\r\n";
}

// Offsets count from the first byte of the header, since header and body are written as one block.
void AudioSourceDouble::splitAt(const QList<int>& offsets)
{
    for (const int o : offsets)
        reply_.cuts.append({o, ScriptedWriter::Action::Hold});
}

void AudioSourceDouble::accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        ++accepted_;
        auto c = std::make_shared<Connection>();
        c->socket = socket;
        socket->setParent(this);
        c->writer = new ScriptedWriter(socket, socket);
        connections_.append(c);
        // Used to find the list entry when the socket disconnects; the list owns the connection.
        Connection* raw = c.get();
        // Held while it is answered: a scripted drop inside the answer removes it from the list.
        const std::weak_ptr<Connection> weak = c;
        connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
            if (const std::shared_ptr<Connection> held = weak.lock())
                onReadyRead(*held);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] {
            for (qsizetype i = 0; i < connections_.size(); ++i) {
                if (connections_[i].get() == raw) {
                    if (raw->socket)
                        raw->socket->deleteLater();
                    connections_.removeAt(i);
                    return;
                }
            }
        });
    }
}

void AudioSourceDouble::onReadyRead(Connection& c)
{
    if (!c.socket)
        return;
    c.in += c.socket->readAll();
    if (c.answered)
        return;
    // A request may arrive in pieces, so they are collected until the blank line ends the header.
    // Anything after the first request is read but not answered.
    const qsizetype end = c.in.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    c.answered = true;
    const QByteArray request = c.in.left(end + 4);
    requests_.append(request);
    Q_EMIT requestReceived(request);
    // A slot of requestReceived may have dropped the connection, so the writer is checked again;
    // the same holds after write().
    if (!c.writer)
        return;
    c.writer->write(reply_.header + reply_.body, reply_.cuts);
    if (c.writer)
        c.writer->closeWhenWritten();
}

int AudioSourceDouble::holdingConnections() const
{
    int n = 0;
    for (const auto& c : connections_)
        n += c->writer && c->writer->isHolding() ? 1 : 0;
    return n;
}

// Lets go one connection per call, the earliest accepted that is held; false means none was.
bool AudioSourceDouble::releaseHeld()
{
    for (const auto& c : connections_) {
        if (c->writer && c->writer->isHolding()) {
            c->writer->release();
            return true;
        }
    }
    return false;
}

void AudioSourceDouble::dropConnections()
{
    // Iterates over a copy, because abort() triggers the disconnected handler, which removes
    // entries from connections_.
    const auto all = connections_;
    for (const auto& c : all) {
        if (c->socket)
            c->socket->abort();
    }
}

int AudioSourceDouble::openConnections() const
{
    int n = 0;
    for (const auto& c : connections_)
        n += c->writer && c->writer->isOpen() ? 1 : 0;
    return n;
}
