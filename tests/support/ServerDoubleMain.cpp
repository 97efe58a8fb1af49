// kalvex_server_double: the loopback server double as a program of its own,
// for pointing the live tests (or the application) at it.
#include "ServerDouble.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("HTTP port (0: any free one)"), QStringLiteral("port"), QStringLiteral("0")});
    parser.process(app);
    ServerDouble server(quint16(parser.value(QStringLiteral("port")).toUInt()));
    if (!server.start()) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 1;
    }
    // One connected player, as the captures' server had, so its status can be followed.
    server.players().addPlayer(QStringLiteral("02:00:00:00:00:01"), QStringLiteral("ProbePlayer"), QStringLiteral("squeezeplay"));
    std::printf("%s\n", qPrintable(server.address()));
    std::fflush(stdout);
    return app.exec();
}
