// ZVCoverImages: turning cover bytes into images without letting one reply
// take the memory (an image past the size limits is refused or decoded
// smaller), and the application's own images the covers stand in with.
// decode is safe on any thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace ZVCoverImages {
// A cover larger than this on an edge is decoded scaled down to it.
constexpr int kMaxEdge = 1024;
// A cover of more pixels than this is not decoded at all.
constexpr qint64 kMaxPixels = 40LL * 1000 * 1000;

// A null image for bytes that are none, no image, or too large.
QImage decode(const QByteArray& bytes);

// One of the application's images by its name ("cover75.png" finds the
// resource "cover75.png" or "cover75.svg"), drawn size by size pixels; a null
// image when there is none.
QImage named(const QString& name, int size);
}
