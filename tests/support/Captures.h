// Captures: the wire captures of a real Logitech Media Server 8.3 that the
// tests and the server double use as fixtures.
#pragma once

#include "Value.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Captures {
QString path(const QString& relative);  // below tests/fixtures/lms-8.3
QByteArray bytes(const QString& relative);
// The body of a whole HTTP response capture (after the empty line).
QByteArray responseBody(const QString& relative);
// The chunk bodies of a captured chunked stream response, in order.
QList<QByteArray> streamChunks(const QString& relative);
// The "data" of the first pushed message on a channel ending with the suffix, in a stream capture.
Dict pushedData(const QString& relative, const QString& channelSuffix, int occurrence = 0);
}
