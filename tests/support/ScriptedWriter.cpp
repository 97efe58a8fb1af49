/*
 * Queues bytes and passes them to the socket up to the next mark, where it holds or drops the
 * connection. Writing, releasing and asking to close all go through pump(), which does as much as
 * the marks allow.
 */
#include "ScriptedWriter.h"

#include <algorithm>

ScriptedWriter::ScriptedWriter(QTcpSocket* socket, QObject* parent) : QObject(parent), socket_(socket) {}

void ScriptedWriter::write(const QByteArray& bytes, const QList<Cut>& cuts)
{
    // Marks count from the first byte ever written: with 100 handed over and 20 queued, a cut at
    // offset 5 becomes 125.
    const quint64 start = handed_ + quint64(out_.size());
    for (const Cut& c : cuts)
        marks_.append({start + quint64(std::clamp<qint64>(c.offset, 0, bytes.size())), c.action});
    // Stable, so cuts at the same offset act in the order given.
    std::stable_sort(marks_.begin(), marks_.end(), [](const Mark& a, const Mark& b) { return a.at < b.at; });
    out_ += bytes;
    pump();
}

void ScriptedWriter::pump()
{
    if (!socket_)
        return;
    while (!holding_) {
        qint64 n = out_.size();
        if (!marks_.isEmpty())
            n = std::min<qint64>(n, qint64(marks_.first().at - handed_));
        if (n > 0) {
            socket_->write(out_.constData(), n);
            socket_->flush();
            out_.remove(0, n);
            handed_ += quint64(n);
        }
        if (!marks_.isEmpty() && handed_ >= marks_.first().at) {
            // Taken off before holding, or release() would stop at the same mark again.
            const Mark m = marks_.takeFirst();
            if (m.action == Action::Drop) {
                out_.clear();
                marks_.clear();
                dropOnceFlushed();
                return;
            }
            holding_ = true;
            break;
        }
        if (out_.isEmpty())
            break;
    }
    if (!holding_ && out_.isEmpty() && closeWhenWritten_)
        socket_->disconnectFromHost();
}

void ScriptedWriter::release()
{
    holding_ = false;
    pump();
}

void ScriptedWriter::closeWhenWritten()
{
    closeWhenWritten_ = true;
    pump();
}

void ScriptedWriter::abort()
{
    out_.clear();
    marks_.clear();
    if (socket_)
        socket_->abort();
}

// What was handed over reaches the peer first; then the connection is reset.
void ScriptedWriter::dropOnceFlushed()
{
    holding_ = true;
    // With nothing left to send, bytesWritten would not come, so the reset happens at once.
    if (socket_->bytesToWrite() == 0) {
        socket_->abort();
        return;
    }
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        if (socket_ && socket_->bytesToWrite() == 0)
            socket_->abort();
    });
}
