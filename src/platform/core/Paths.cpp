/*
 * Works out the folders for documents and temporary files, creating them on each request, and
 * reads and writes whole files. Both folders hang on one root: the one given to setRoot, else the
 * environment variable, else the platform's standard locations.
 */
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
QMutex& rootMutex()
{
    static QMutex m;
    return m;
}
QString& overrideRoot()
{
    static QString r;
    return r;
}

QString root()
{
    // The lock covers reading the override because setRoot may replace the string from another
    // thread; the result is returned as a copy.
    QMutexLocker lock(&rootMutex());
    if (!overrideRoot().isEmpty())
        return overrideRoot();
    const QByteArray env = qgetenv("KALVEX_HOME");
    return env.isEmpty() ? QString() : QString::fromLocal8Bit(env);
}

QString ensure(const QString& path, bool privateFolder)
{
    QDir().mkpath(path);
    // Owner-only rights are set on each call, so a folder that already existed with wider rights
    // is narrowed too.
    if (privateFolder)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
}

namespace Paths {
QString documents()
{
    const QString r = root();
    if (!r.isEmpty())
        return ensure(r + QStringLiteral("/documents"), false);
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return ensure(base + QStringLiteral("/kalvex"), true);
}

QString temporary()
{
    const QString r = root();
    if (!r.isEmpty())
        return ensure(r + QStringLiteral("/tmp"), true);
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    return ensure(base + QStringLiteral("/kalvex"), true);
}

QString documentPath(const QString& fileName) { return documents() + u'/' + fileName; }
QString temporaryPath(const QString& fileName) { return temporary() + u'/' + fileName; }

void setRoot(const QString& r)
{
    QMutexLocker lock(&rootMutex());
    overrideRoot() = r;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile writes to a temporary file and puts it in place of the target only in commit(), so
    // the early returns leave the old file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray readFile(const QString& path, bool* ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return QByteArray();
    }
    const QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own; the error state tells an empty file from a
    // failed read.
    if (ok)
        *ok = file.error() == QFileDevice::NoError;
    return bytes;
}
}
