// kalvex_server_double: the loopback server double as a program of its own,
// for pointing the live tests (or the application) at it. It prints the
// HTTP address, then the SlimProto address, then the audio source's, then the
// UDP discovery responder's and that of a player waiting for a server (UDAP),
// one a line. It lists one connected player (more with --players); players
// that connect over SlimProto are listed too and play its track.
// With --basic-auth every HTTP address asks for that user and password.
#include "ServerDouble.h"
#include "SlimProtoPlayerLink.h"
#include "UdapDouble.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {
// The "strm" format letter of a track file, by its extension; raw PCM is 16-bit stereo 44.1 kHz.
bool formatOf(const QString& file, SlimProtoFrames::Strm& format, QByteArray& contentType)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("pcm") || ext == QLatin1String("raw")) {
        format.pcm16Stereo44k();
        contentType = "audio/L16";
        return true;
    }
    static const QList<std::tuple<const char*, char, const char*>> table{
        {"flac", 'f', "audio/x-flac"}, {"ogg", 'o', "audio/ogg"}, {"mp3", 'm', "audio/mpeg"}, {"aac", 'a', "audio/aac"},
        {"m4a", 'l', "audio/mp4"}};
    for (const auto& [e, letter, type] : table) {
        if (ext == QLatin1String(e)) {
            format.format = letter;
            contentType = type;
            return true;
        }
    }
    return false;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("HTTP port (0: any free one)"), QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("slimproto-port"), QStringLiteral("SlimProto port (0: any free one)"), QStringLiteral("port"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("audio-port"), QStringLiteral("audio source port (0: any free one)"), QStringLiteral("port"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("track"),
                      QStringLiteral("the file every start streams (.flac .ogg .mp3 .aac .m4a, or .pcm: 16-bit stereo 44.1 kHz); "
                                     "default a 5 s PCM tone"),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("discovery-port"), QStringLiteral("UDP discovery port (0: any free one)"), QStringLiteral("port"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("players"), QStringLiteral("connected players the server lists (at least 1)"), QStringLiteral("count"),
                      QStringLiteral("1")});
    parser.addOption({QStringLiteral("udap-port"), QStringLiteral("UDAP port of a player waiting for a server (0: any free one)"),
                      QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("basic-auth"), QStringLiteral("every address asks for HTTP Basic authentication with this user and password"),
                      QStringLiteral("user:password")});
    parser.addOption({QStringLiteral("albums"), QStringLiteral("a generated library of that many albums (0: none; the captured replies answer)"),
                      QStringLiteral("count"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("seed of the generated library"), QStringLiteral("seed"), QStringLiteral("1")});
    parser.process(app);
    ServerDouble server(quint16(parser.value(QStringLiteral("port")).toUInt()), quint16(parser.value(QStringLiteral("slimproto-port")).toUInt()),
                        quint16(parser.value(QStringLiteral("audio-port")).toUInt()));
    if (!server.start()) {
        std::fprintf(stderr, "cannot listen on the ports asked for\n");
        return 1;
    }
    if (parser.isSet(QStringLiteral("basic-auth"))) {
        const QString given = parser.value(QStringLiteral("basic-auth"));
        const qsizetype colon = given.indexOf(u':');
        if (colon <= 0) {
            std::fprintf(stderr, "--basic-auth takes user:password\n");
            return 1;
        }
        server.http().requireBasicAuth(given.left(colon), given.mid(colon + 1), "Basic realm=\"Logitech Media Server\"");
    }
    if (const int albums = parser.value(QStringLiteral("albums")).toInt(); albums > 0)
        server.library().generate(albums, parser.value(QStringLiteral("seed")).toUInt());
    SlimProtoPlayerLink link(server);
    server.slimproto().setGreeting(SlimProtoDouble::capturedGreeting());
    if (parser.isSet(QStringLiteral("track"))) {
        const QString file = parser.value(QStringLiteral("track"));
        QFile f(file);
        SlimProtoFrames::Strm format;
        QByteArray contentType;
        if (!formatOf(file, format, contentType) || !f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot serve %s\n", qPrintable(file));
            return 1;
        }
        link.setTrack(f.readAll(), contentType, format);
    }
    // One connected player, as the captures' server had, so its status can be followed; more when asked for.
    server.players().addPlayer(QStringLiteral("02:00:00:00:00:01"), QStringLiteral("ProbePlayer"), QStringLiteral("squeezeplay"));
    const int players = std::clamp(parser.value(QStringLiteral("players")).toInt(), 1, 99);
    for (int i = 2; i <= players; ++i)
        server.players().addPlayer(QStringLiteral("02:00:00:00:00:%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("ProbePlayer %1").arg(i),
                                   QStringLiteral("squeezeplay"));
    // And one player that waits for a server; pointed at this one, it connects over SlimProto.
    UdapDouble waiting;
    waiting.setSlimProtoPort(server.slimproto().port());
    if (!server.startDiscovery(quint16(parser.value(QStringLiteral("discovery-port")).toUInt())) ||
        !waiting.listen(quint16(parser.value(QStringLiteral("udap-port")).toUInt()))) {
        std::fprintf(stderr, "cannot listen on the UDP ports asked for\n");
        return 1;
    }
    // A generated library the browse screens can walk: every album's tracks, search, saved playlists.
    if (server.library().isGenerated()) {
        server.browse().setEnabled(true);
        for (int p = 0; p < 3; ++p) {
            QList<int> tracks;
            for (int a = p; a < int(server.library().albums().size()) && tracks.size() < 12; a += 7)
                tracks << server.browse().tracksOfAlbum(server.library().albums()[size_t(a)].id).front().id;
            server.browse().addPlaylist(QStringLiteral("Mix %1").arg(p + 1), tracks);
        }
    }
    std::printf("%s\n%s\n%s\n127.0.0.1:%u\n127.0.0.1:%u\n", qPrintable(server.address()), qPrintable(server.slimproto().hostPort()),
                qPrintable(server.audio().hostPort()), unsigned(server.discovery().port()), unsigned(waiting.port()));
    std::fflush(stdout);
    return app.exec();
}
