// FileAudioStreamer: plays a local audio file through the streaming engine:
// its input is the file, its reader comes from the file's extension, and it
// can seek. Output starts as soon as the queue is primed.
#pragma once

#include "AudioStreamer.h"

#include <QString>
#include <QUrl>

class FileAudioStreamer final : public AudioStreamer {
    Q_OBJECT
public:
    explicit FileAudioStreamer(const QUrl& fileURL, QObject* parent = nullptr);
    ~FileAudioStreamer() override;

    QUrl fileURL() const { return fileURL_; }
    void setFileURL(const QUrl& url) { fileURL_ = url; }

    // Any thread: the seek is performed by the streamer's thread.
    void seekToTime(int seconds);
    // The reader and hint for the extension; answers the hint now in force.
    uint32_t hintForFileExtension(const QString& extension);

protected:
    bool openReadStream() override;
    void checkSeek() override;

private:
    void internalSeekToTime(int seconds);

    QUrl fileURL_;
};
