/*
 * Ties each write to a generation number: the caller passes the number it got from generation()
 * earlier, and write refuses it once a wipe has raised the count. One mutex spans the check and
 * the file work, so writes and wipes take turns. A wipe holds it only for quick steps and leaves
 * the slow deletion to a thread, which is listed under a second mutex for waitForRemovals.
 */
#include "ZVDiskCoverCache.h"

#include "Log.h"
#include "Paths.h"
#include "StringZorvo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QUuid>

#include <mutex>

namespace {
const QString kFolderName = QStringLiteral("artcache");
const QString kSuffix = QStringLiteral(".art");

// A write and a wipe never overlap, so no cover of an earlier generation
// lands in the folder of a later one.
struct Generations {
    std::mutex mutex;
    quint64 current = 0;
};
Generations& generations()
{
    static Generations g;
    return g;
}

QMutex& removalsMutex()
{
    static QMutex m;
    return m;
}
QList<QPointer<QThread>>& removals()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

void removeInBackground(const QString& path)
{
    QThread* thread = QThread::create([path] {
        if (!QDir(path).removeRecursively())
            Log::line(QStringLiteral("Cover cache %1 not fully removed").arg(path));
    });
    // The thread object deletes itself after its run, which is why the list holds QPointers: they
    // turn null then, and the next removal sweeps them out.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    {
        QMutexLocker lock(&removalsMutex());
        removals().removeIf([](const QPointer<QThread>& t) { return t.isNull(); });
        // Listed before it starts, so waitForRemovals cannot miss a removal that is already
        // running.
        removals().append(thread);
    }
    thread->start(QThread::LowPriority);
}
}

namespace ZVDiskCoverCache {

QString folder() { return Paths::temporaryPath(kFolderName); }

QString fileName(const QString& artworkId) { return getSHA1Hash(artworkId) + kSuffix; }

QString filePath(const QString& artworkId) { return folder() + u'/' + fileName(artworkId); }

std::optional<QByteArray> read(const QString& artworkId)
{
    QFile file(filePath(artworkId));
    // The size is checked before anything is read, so an oversized file never fills memory:
    // 16777216 bytes pass, one more does not.
    if (!file.exists() || file.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns what it got before an error, so only error() tells a partial cover from a
    // whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

quint64 generation()
{
    Generations& g = generations();
    const std::lock_guard lock(g.mutex);
    return g.current;
}

bool write(const QString& artworkId, const QByteArray& bytes, quint64 generation)
{
    Generations& g = generations();
    const std::lock_guard lock(g.mutex);
    // A load that began in generation 3 and ends after a wipe made it 4 is turned away here,
    // before the folder is created again.
    if (generation != g.current)
        return false;
    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        Log::line(QStringLiteral("Documents directory not found!"));
        return false;
    }
    // Set on each write, because mkpath also succeeds for a folder that exists already, whatever
    // its mode.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString error;
    if (!Paths::writeFileAtomically(dir + u'/' + fileName(artworkId), bytes, &error)) {
        Log::line(QStringLiteral("Cover not cached: %1").arg(error));
        return false;
    }
    return true;
}

void remove(const QString& artworkId) { QFile::remove(filePath(artworkId)); }

void wipe()
{
    Generations& g = generations();
    const std::lock_guard lock(g.mutex);
    // Raised even when there is no folder to remove, so loads under way are still refused.
    ++g.current;
    const QString temporary = Paths::temporary();
    QDir dir(temporary);
    // Finds only files lying directly in the temporary folder; those in the cache folder go with
    // it.
    for (const QString& name : dir.entryList({QStringLiteral("*") + kSuffix}, QDir::Files | QDir::Hidden))
        dir.remove(name);
    if (!QFileInfo(folder()).isDir())
        return;
    // A new UUID for each wipe keeps the rename from meeting an earlier folder that is still being
    // removed.
    const QString aside = QStringLiteral("%1.wiped-%2").arg(kFolderName, QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!dir.rename(kFolderName, aside)) {
        // Not moved: removed where it is, still off the main thread.
        Log::line(QStringLiteral("Cover cache could not be moved aside"));
        removeInBackground(folder());
        return;
    }
    removeInBackground(dir.filePath(aside));
}

void waitForRemovals()
{
    QList<QPointer<QThread>> threads;
    {
        QMutexLocker lock(&removalsMutex());
        // The list is taken out under the lock and waited for without it, so a removal starting
        // meanwhile is not held up, nor is it waited for.
        threads = std::exchange(removals(), {});
    }
    for (const QPointer<QThread>& thread : threads) {
        if (thread)
            thread->wait();
    }
}
}
