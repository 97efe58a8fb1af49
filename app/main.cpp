#include "Log.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvex VYX"));
    QApplication::setApplicationVersion(QStringLiteral(KALVEX_VERSION));
    Log::line(QStringLiteral("start App"));
    return app.exec();
}
