// AudioFileUtils: questions about local audio files: the parser's type hint
// for an extension, and the whole seconds of Ogg Vorbis, FLAC and MP3 or AAC files.
#pragma once

#include <QString>

#include <cstdint>

namespace AudioFileUtils {
uint32_t hintForFileExtension(const QString& extension);
int oggLength(const QString& path);
int flacLength(const QString& path);
int mp3aacLength(const QString& path);
}
