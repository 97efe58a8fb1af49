// ZVSPStream: what the second client's playback handler asks of its audio
// stream connections (the class side opens them, loads looped files and
// flushes the shared stream buffer), and a stand-in for it. No such stream
// exists in the system: the stand-in opens nothing and logs its first call.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class ZVSPStream;

// What a stream tells the one that opened it.
class ZVSPStreamDelegate {
public:
    virtual ~ZVSPStreamDelegate() = default;
    // The request can be written (an empty error), or writing failed.
    virtual void streamWriteHeader(ZVSPStream& stream, const QString& error) = 0;
    // Reading ended: with an error, or with the flag the stream sets.
    virtual void streamReadClose(ZVSPStream& stream, const QString& error, bool flag) = 0;
};

class ZVSPStream {
public:
    virtual ~ZVSPStream() = default;
    virtual void disconnectStream() = 0;
    virtual void markLoop() = 0;
    virtual void icyMetaInterval(quint32 interval) = 0;
    virtual bool readData() = 0;
    virtual bool writeData(const QByteArray& bytes) = 0;
};

class ZVSPStreamClass {
public:
    virtual ~ZVSPStreamClass() = default;
    // To the IPv4 address (first wire byte most significant) and port; null when none opens.
    virtual std::unique_ptr<ZVSPStream> connect(quint32 ip, quint16 port, ZVSPStreamDelegate& delegate) = 0;
    virtual void loadLoop(const QString& file) = 0;
    // Empties the stream buffer that all streams fill.
    virtual void flush() = 0;
};

class ZVSPStreamStandIn final : public ZVSPStreamClass {
public:
    std::unique_ptr<ZVSPStream> connect(quint32, quint16, ZVSPStreamDelegate&) override
    {
        once();
        return nullptr;
    }
    void loadLoop(const QString&) override { once(); }
    void flush() override { once(); }

private:
    void once();
    bool logged_ = false;
};
