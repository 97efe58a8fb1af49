/*
 * Finds the whole seconds a local audio file lasts, dropping the fraction and giving 0 when it
 * cannot be opened; the MP3 and AAC path takes its type hint from the extension table.
 */
#include "AudioFileUtils.h"

#include "AudioFile.h"
#include "AudioTypes.h"

#include "LocalFiles.h"

#include <QFileInfo>

uint32_t AudioFileUtils::hintForFileExtension(const QString& e)
{
    static const struct {
        const char* extension;
        uint32_t hint;
    } table[] = {
        {"mp3", AudioFileType::MP3},   {"wav", AudioFileType::WAVE}, {"flac", AudioFileType::WAVE},
        {"aifc", AudioFileType::AIFC},  {"aiff", AudioFileType::AIFF}, {"m4a", AudioFileType::M4A},
        {"mp4", AudioFileType::MPEG4},  {"caf", AudioFileType::CAF},   {"aac", AudioFileType::ADTS},
    };
    for (const auto& row : table) {
        if (e == QLatin1String(row.extension))
            return row.hint;
    }
    // An extension the table lacks, an empty one included, is taken as MP3.
    return AudioFileType::MP3;
}

int AudioFileUtils::oggLength(const QString& path)
{
    VorbisFile file(path);
    if (!file.isOpen())
        return 0;
    const ogg_int64_t ms = ov_time_total(file.get(), 0);
    // Counted in milliseconds: 215900 gives 215. A negative error result gives 0.
    return ms > 0 ? int(ms / 1000) : 0;
}

int AudioFileUtils::flacLength(const QString& path)
{
    FlacFile file(path, QStringLiteral("Something gone wrong finding flac length"));
    if (!file.isOpen())
        return 0;
    // 44100 Hz and 9261000 samples give 210; the test keeps a zero rate out of the division.
    return file.info().sample_rate ? int(file.info().total_samples / file.info().sample_rate) : 0;
}

int AudioFileUtils::mp3aacLength(const QString& path)
{
    const auto file = AudioFile::open(path, hintForFileExtension(QFileInfo(path).suffix()));
    return file ? int(file->estimatedDuration()) : 0;
}
