// SlimProtoFrames: the bytes of the SlimProto player protocol as the server
// double speaks them. Server frames are a 2-byte big-endian length, the
// 4-character opcode and the body; player packets are the opcode, a 4-byte
// big-endian length and the body. Field layouts follow the captured server.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace SlimProtoFrames {

// --- Server to player ----------------------------------------------------------------

QByteArray frame(const QByteArray& opcode, const QByteArray& body);

// "strm": every field settable; the defaults are the captured "strm t".
struct Strm {
    char command = 't';  // s p u q f t a
    char autostart = '0';
    char format = 'm';
    char pcmSampleSize = '?';
    char pcmSampleRate = '?';
    char pcmChannels = '?';
    char pcmEndianness = '?';
    quint8 threshold = 0;  // KB
    quint8 spdifEnable = 0;
    quint8 transitionPeriod = 0;
    char transitionType = '0';
    quint8 flags = 0;
    quint8 outputThreshold = 0;
    quint8 reserved = 0;
    quint32 replayGain = 0;  // also the interval ("p", "u", "a") or the time stamp ("t")
    quint16 serverPort = 0;
    quint32 serverIp = 0;  // 0: the server's own address; 0x7f000001 is 127.0.0.1
    QByteArray request;    // the HTTP request of "s"

    // A command of that letter with its interval or time stamp field.
    static Strm of(char letter, quint32 field = 0);
    // A start that streams from port with this request, as the captured server sends it.
    static Strm start(quint16 port, const QByteArray& request, char format = 'f', char autostart = '1');
    // The PCM letters of 16-bit, 44.1 kHz, stereo, little-endian.
    Strm& pcm16Stereo44k();
};
QByteArray strm(const Strm& s);
// The request line and empty line the captured server sends for its player.
QByteArray streamRequest(const QString& playerMac);

QByteArray aude(bool spdifEnable, bool dacEnable);
struct Audg {
    quint32 oldGainL = 0;
    quint32 oldGainR = 0;
    quint8 digitalVolumeControl = 1;
    quint8 preamp = 255;
    quint32 gainL = 0x10000;  // 16.16
    quint32 gainR = 0x10000;
    std::optional<quint32> sequenceNumber = 0;  // absent: the frame ends after the new gains
};
QByteArray audg(const Audg& a);
// Volume 0..100 as the server's old gain (0..128 scale) and new 16.16 gain.
Audg audgForVolume(int volume);
QByteArray setd(quint8 id, const QByteArray& value = {});
QByteArray serv(quint32 ip, const QByteArray& syncGroupId = {});

// Server frames cut out of a captured byte run (each with its length bytes).
QList<QByteArray> splitServerFrames(const QByteArray& bytes);

// --- Player to server ----------------------------------------------------------------

struct ClientPacket {
    quint64 connection = 0;
    QByteArray opcode;
    QByteArray body;
    QByteArray raw;  // opcode, length and body as received
};
// Whole packets at the front of the buffer, removed from it; a partial one stays.
QList<ClientPacket> takeClientPackets(QByteArray& buffer, quint64 connection);

struct Helo {
    quint8 deviceId = 0;
    quint8 revision = 0;
    QString mac;   // "02:00:00:00:00:01", lower case
    QString uuid;  // 32 hex digits; empty when the packet is too short
    quint16 wlanChannels = 0;
    quint64 bytesReceived = 0;
    QByteArray language;
    QString capabilities;  // the text after the language, as sent
    bool reconnect() const { return wlanChannels & 0x4000; }
    // "Name=value" entries by name; a bare entry ("mp3") answers "" when present.
    std::optional<QString> capability(const QString& name) const;
    QStringList capabilityList() const;
};
std::optional<Helo> parseHelo(const QByteArray& body);

struct Stat {
    QByteArray event;  // "STMt"
    quint8 crlf = 0;
    quint8 masInitialized = 0;
    quint8 masMode = 0;
    quint32 bufferSize = 0;
    quint32 bufferFullness = 0;
    quint64 bytesReceived = 0;
    quint16 signalStrength = 0;
    quint32 jiffies = 0;
    quint32 outputBufferSize = 0;
    quint32 outputBufferFullness = 0;
    quint32 elapsedSeconds = 0;
    quint16 voltage = 0;
    quint32 elapsedMilliseconds = 0;
    quint32 serverTimestamp = 0;
    std::optional<quint16> errorCode;  // absent in the 51-byte form
};
// Null for a body shorter than 51 bytes.
std::optional<Stat> parseStat(const QByteArray& body);

}  // namespace SlimProtoFrames
