// TestMedia: test files made at test time from the generated signal, by the
// generator program (made once per process and kind, in a temporary folder).
#pragma once

#include <QByteArray>
#include <QString>

namespace TestMedia {
struct Recipe {
    QString kind;  // as the generator names them: "flac", "ogg", "mp3", ...
    double seconds = 2.0;
    int rate = 44100;
    int channels = 2;
    int bits = 16;
};
// The file's path; empty when it could not be made.
QString path(const Recipe& recipe);
QByteArray bytes(const Recipe& recipe);
// The signal's samples of a lossless kind, little-endian (the generator's PATH.raw).
QByteArray signal(const Recipe& recipe);
}
