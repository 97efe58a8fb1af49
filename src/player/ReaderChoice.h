// ReaderChoice: which format reader (and parser type hint) a stream gets,
// by the "strm" command's format letters or by a file's extension.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class StreamReader;

// The PCM settings of a "strm" start command.
struct PcmSettings {
    int sampleSize = 16;  // bits
    int sampleRate = 44100;
    int channels = 2;
    bool bigEndian = true;

    static PcmSettings fromLetters(char size, char rate, char channels, char endianness);
};

struct ReaderChoice {
    std::unique_ptr<StreamReader> reader;  // none: nothing is decoded
    uint32_t fileTypeHint = 0;             // 0: the hint stays as it was

    // The frame from its opcode on; letters missing from a short frame read as none.
    static ReaderChoice forStrmFrame(const QByteArray& frame);
    // Exact, case-sensitive extensions.
    static ReaderChoice forFileExtension(const QString& extension);
};
