/*
 * Maps format letters or a file extension to a new reader, with a type hint where DefaultReader is
 * chosen. The two ways differ on unknown input: a frame falls back to MP3, while an extension gets
 * no reader, so callers of forFileExtension must be ready for null.
 */
#include "ReaderChoice.h"

#include "AudioTypes.h"
#include "DefaultReader.h"
#include "FlacReader.h"
#include "OGGReader.h"
#include "PCMReader.h"

// Every letter has a fallback: unknown or missing ones give 16 bits, 44100 Hz, two channels and
// big-endian, the same as the struct's defaults.
PcmSettings PcmSettings::fromLetters(char size, char rate, char channels, char endianness)
{
    PcmSettings s;
    switch (size) {
    case '0':
        s.sampleSize = 8;
        break;
    case '2':
        s.sampleSize = 24;  // in three bytes
        break;
    case '3':
        s.sampleSize = 32;
        break;
    default:
        s.sampleSize = 16;
    }
    static const int rates[] = {11025, 22050, 32000, 44100, 48000, 8000, 12000, 16000, 24000, 96000};
    // The letter is an index into the table, so '3' gives 44100 and '9' gives 96000; the range
    // check keeps other letters from reading outside it.
    s.sampleRate = rate >= '0' && rate <= '9' ? rates[rate - '0'] : 44100;
    s.channels = channels == '1' ? 1 : 2;
    s.bigEndian = endianness != '1';
    return s;
}

ReaderChoice ReaderChoice::forStrmFrame(const QByteArray& frame)
{
    // Bytes 0 to 3 are the opcode, 4 the command and 5 the autostart letter, so the format is at 6
    // and its details at 7 to 10.
    const auto letter = [&frame](int at) { return at < frame.size() ? frame[at] : '\0'; };
    ReaderChoice c;
    switch (letter(6)) {
    case 'a':
        c.reader = std::make_unique<DefaultReader>();
        c.fileTypeHint = (letter(7) == '1' || letter(7) == '2') ? AudioFileType::ADTS : AudioFileType::M4A;
        break;
    case 'o':
        c.reader = std::make_unique<OGGReader>();
        break;
    case 'l':
        c.reader = std::make_unique<DefaultReader>();
        c.fileTypeHint = AudioFileType::M4A;  // Apple Lossless comes in MP4
        break;
    case 'f':
        c.reader = std::make_unique<FlacReader>();
        break;
    case 'p': {
        // Held by its own type until configure has run, then moved into the base-class pointer.
        auto pcm = std::make_unique<PCMReader>();
        pcm->configure(PcmSettings::fromLetters(letter(7), letter(8), letter(9), letter(10)));
        c.reader = std::move(pcm);
        break;
    }
    // Also taken by a frame of six bytes or fewer, whose format letter reads as '\0'.
    default:
        c.reader = std::make_unique<DefaultReader>();
        c.fileTypeHint = AudioFileType::MP3;
    }
    return c;
}

ReaderChoice ReaderChoice::forFileExtension(const QString& e)
{
    ReaderChoice c;
    if (e == QLatin1String("ogg")) {
        c.reader = std::make_unique<OGGReader>();
        return c;
    }
    if (e == QLatin1String("flac")) {
        c.reader = std::make_unique<FlacReader>();
        return c;
    }
    static const struct {
        const char* extension;
        uint32_t hint;
    } table[] = {
        {"mp3", AudioFileType::MP3},  {"wav", AudioFileType::WAVE}, {"aifc", AudioFileType::AIFC},
        {"aiff", AudioFileType::AIFF}, {"m4a", AudioFileType::M4A},  {"mp4", AudioFileType::MPEG4},
        {"caf", AudioFileType::CAF},   {"aac", AudioFileType::ADTS},
    };
    for (const auto& row : table) {
        if (e == QLatin1String(row.extension)) {
            c.reader = std::make_unique<DefaultReader>();
            c.fileTypeHint = row.hint;
            return c;
        }
    }
    // No match: the reader is null and the hint 0.
    return c;
}
