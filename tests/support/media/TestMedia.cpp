#include "TestMedia.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

namespace {
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString extension(const QString& kind)
{
    if (kind.startsWith(QLatin1String("ogg")))
        return QStringLiteral("ogg");
    if (kind.endsWith(QLatin1String("m4a")) || kind.endsWith(QLatin1String("m4a-tail")))
        return QStringLiteral("m4a");
    if (kind == QLatin1String("aac-adts"))
        return QStringLiteral("aac");
    return kind;
}
}

QString TestMedia::path(const Recipe& s)
{
    static QHash<QString, QString> made;
    const QString key = QStringLiteral("%1-%2s-%3-%4ch-%5b").arg(s.kind).arg(s.seconds).arg(s.rate).arg(s.channels).arg(s.bits);
    if (made.contains(key))
        return made.value(key);
    const QString file = QDir(folder().path()).filePath(key + QLatin1Char('.') + extension(s.kind));
    QProcess generator;
    generator.start(QStringLiteral(KALVEX_MEDIA_GENERATOR),
                    {s.kind, file, QString::number(s.seconds), QString::number(s.rate), QString::number(s.channels),
                     QString::number(s.bits)});
    const bool ok = generator.waitForFinished(120000) && generator.exitStatus() == QProcess::NormalExit &&
                    generator.exitCode() == 0 && QFile::exists(file);
    made.insert(key, ok ? file : QString());
    return made.value(key);
}

QByteArray TestMedia::bytes(const Recipe& s)
{
    const QString p = path(s);
    return p.isEmpty() ? QByteArray() : readAll(p);
}

QByteArray TestMedia::signal(const Recipe& s)
{
    const QString p = path(s);
    return p.isEmpty() ? QByteArray() : readAll(p + QStringLiteral(".raw"));
}
