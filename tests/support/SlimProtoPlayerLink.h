// SlimProtoPlayerLink: makes the players that connect to the double's
// SlimProto server players of the double, as a real server does: a HELO
// lists the player (its id the HELO's MAC), a dropped connection marks it
// disconnected, and the transport and volume commands it is sent (Cometd
// or JSON-RPC) become "strm" and "audg" frames, the start streaming the
// audio source's track.
#pragma once

#include "SlimProtoFrames.h"
#include "Value.h"

#include <QObject>
#include <QString>

class ServerDouble;
class SlimProtoDoubleConnection;

class SlimProtoPlayerLink final : public QObject {
    Q_OBJECT
public:
    explicit SlimProtoPlayerLink(ServerDouble& server, QObject* parent = nullptr);

    // The track every start streams: its body and the start frame's format fields.
    void setTrack(const QByteArray& body, const QByteArray& contentType, const SlimProtoFrames::Strm& format);
    // A generated 16-bit stereo 44.1 kHz PCM tone of that many seconds.
    void setToneTrack(double seconds);
    static QByteArray tone(double seconds, int rate = 44100);

private:
    void helo(SlimProtoDoubleConnection* connection, const SlimProtoFrames::Helo& helo);
    void gone(SlimProtoDoubleConnection* connection);
    // Commands over Cometd reach it once the player double applied them; over JSON-RPC
    // (which the player double does not follow) the transport is applied here.
    void command(const QString& playerID, const List& words, bool applied);
    SlimProtoDoubleConnection* connectionOf(const QString& playerID) const;
    void publishPlayers();

    ServerDouble& server_;
    SlimProtoFrames::Strm format_;
};
