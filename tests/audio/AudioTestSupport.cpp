#include "AudioTestSupport.h"

#include <QFile>

QByteArray CaptureAll::bytes() const
{
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ParsedStream parse(const QByteArray& bytes, uint32_t hint, int pieceSize)
{
    ParsedStream out;
    AudioFileStream* self = nullptr;
    auto stream = AudioFileStream::open(
        [&out, &self](AudioFileStream& s, uint32_t property, uint32_t*) {
            self = &s;
            out.properties.append(property);
            if (property == StreamProperty::DataFormat) {
                uint32_t size = sizeof out.format;
                s.getProperty(property, &size, &out.format);
            } else if (property == StreamProperty::MagicCookieData) {
                uint32_t size = 0;
                s.getPropertyInfo(property, &size);
                out.cookie.resize(qsizetype(size));
                s.getProperty(property, &size, out.cookie.data());
            }
        },
        [&out](uint32_t byteCount, uint32_t packetCount, const char* data, const PacketDescription* packets) {
            if (!packets) {
                out.packets.append(QByteArray(data, qsizetype(byteCount)));
                return;
            }
            for (uint32_t i = 0; i < packetCount; ++i)
                out.packets.append(QByteArray(data + packets[i].startOffset, qsizetype(packets[i].dataByteSize)));
        },
        hint, &out.status);
    if (!stream)
        return out;
    const int piece = pieceSize > 0 ? pieceSize : int(bytes.size());
    for (qsizetype at = 0; at < bytes.size() && out.status == 0; at += piece)
        out.status = stream->parseBytes(bytes.constData() + at, uint32_t(std::min<qsizetype>(piece, bytes.size() - at)), false);
    if (out.status == 0)
        out.status = stream->endOfInput();
    return out;
}

QByteArray decodeWhole(const QByteArray& file, uint32_t hint)
{
    const ParsedStream parsed = parse(file, hint, 0);
    if (parsed.status != 0 || parsed.packets.isEmpty())
        return {};
    QString error;
    auto decoder = AudioDecoder::create(parsed.format, parsed.cookie, &error);
    if (!decoder)
        return {};
    QByteArray pcm;
    const auto sink = [&pcm](const PcmFormat&, const char* data, size_t size) { pcm.append(data, qsizetype(size)); };
    for (const QByteArray& p : parsed.packets)
        decoder->decode(p.constData(), size_t(p.size()), sink);
    decoder->drain(sink);
    return pcm;
}
