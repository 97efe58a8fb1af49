// FileReadStream: a local file as a ReadStream, from a byte offset.
#pragma once

#include "ReadStream.h"

#include <QFile>

#include <atomic>

// Reads, seeks and events all work from the one position QFile keeps, and cancelling sets a flag
// that the next call sees, leaving the file open until close().
class FileReadStream final : public ReadStream {
public:
    explicit FileReadStream(const QString& path);

    bool open() override;
    int64_t length() const { return file_.size(); }
    // False when refused.
    bool seek(int64_t offset);
    void close() override;
    bool hasBytesAvailable() override;
    int64_t read(char* buffer, int64_t maxBytes) override;
    void cancel() override { cancelled_ = true; }
    bool isCancelled() const override { return cancelled_.load(); }
    QString errorText() const override { return file_.errorString(); }
    int eventDescriptor() const override { return -1; }
    Event pendingEvent() override;

private:
    QFile file_;
    // Atomic, so that one thread can cancel while another is reading.
    std::atomic<bool> cancelled_{false};
};
