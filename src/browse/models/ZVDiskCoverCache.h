// ZVDiskCoverCache: album covers on disk, in the folder "artcache" of the
// application's private temporary folder: one file per artwork id, named by
// the SHA-1 hex digest of the id's text and ".art", holding the image bytes
// as the server sent them. Safe to use from the cover-loader thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ZVDiskCoverCache {
// A cover file larger than this is no cover of ours.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

QString folder();
QString fileName(const QString& artworkId);
QString filePath(const QString& artworkId);

// The file's bytes; none when there is no readable file of a cover's size.
std::optional<QByteArray> read(const QString& artworkId);
// Counts the wipes: a cover whose load began in an earlier generation may be
// an earlier server's.
quint64 generation();
// Creates the folder (mode 0700) when missing; false, with a logged line, when
// it cannot be made or written, and false without one when the cover's load
// began before the latest wipe (nothing is written then).
bool write(const QString& artworkId, const QByteArray& bytes, quint64 generation);
void remove(const QString& artworkId);

// Empties the cache and starts a new generation: the ".art" files of our
// temporary folder go, and the folder is moved aside to a name of its own and
// removed on a background thread, so a new folder can fill meanwhile.
void wipe();
// Tests: waits until the background removals have ended.
void waitForRemovals();
}
