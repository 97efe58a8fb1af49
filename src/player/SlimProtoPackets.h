// SlimProtoPackets: the bytes the local player sends ("HELO", "STAT",
// "BYE!") and the server's "strm" command, read field by field with every
// field checked against the frame's length.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace SlimProtoPackets {

inline constexpr char HELO_STRING[] = "HELO";
inline constexpr char STAT_STRING[] = "STAT";
inline constexpr char BYE_STRING[] = "BYE!";
inline constexpr char LANGUAGE_STRING[] = "EN";
inline constexpr uint8_t DEVICE_ID = 12;
inline constexpr uint8_t REVISION_ID = 0;
inline constexpr uint8_t EUR_WIFI[2] = {0x1F, 0xFF};
inline constexpr int OUTBOUND_HEADER_SIZE = 8;
inline constexpr char LOSSLESS_CAPABILITIES_STRING[] = "alc,aac,ogg,flc,mp3,pcm,Model=Zorvo";
inline constexpr int LOSSLESS_SIZE = 35;
inline constexpr char CAPABILITIES_STRING[] = "aac,ogg,mp3,Model=Zorvo";
inline constexpr int LOSSY_SIZE = 23;
inline constexpr char IPAD[] = "iPad";
inline constexpr char IPOD[] = "iPod";
inline constexpr int STAT_SIZE = 61;
// The longest stream request taken from the server.
inline constexpr int kMaxRequest = 4096;

// mac: six bytes (fewer are zero-filled); uuid: sixteen (the same).
QByteArray helo(const QByteArray& mac, const QByteArray& uuid, bool lossless, bool tablet);

struct Status {
    QByteArray event;  // its first four characters are sent
    uint32_t bufferSize = 0;
    uint32_t bufferFullness = 0;
    uint32_t bytesReceived = 0;
    uint32_t jiffies = 0;
    float progress = 0;  // seconds
    uint32_t serverTimestamp = 0;
};
QByteArray stat(const Status& s);
QByteArray bye();

// A "strm" command, from the frame's opcode on.
struct Strm {
    char command = 0;
    char autostart = '0';
    uint32_t replayGain = 0;  // also the interval or time stamp
    uint16_t serverPort = 0;
    uint32_t serverIp = 0;
    QByteArray request;
    QByteArray frame;  // the whole frame, for the reader's choice
};
// None (and why) for a frame too short for its command, or with a request beyond the limit.
std::optional<Strm> parseStrm(const QByteArray& frame, QString* why);
// The four-character opcode; none for a frame shorter than that.
std::optional<QByteArray> opcode(const QByteArray& frame);

}  // namespace SlimProtoPackets
