/*
 * Replaces the audio output that queues get with ones a test can inspect, and runs files through
 * the stream parser and the decoder. CaptureAll and GatedCapture each install a factory whose
 * outputs share a state object with them; the state is held by shared pointer and guarded by its
 * own mutex, so an output may outlive the capture that made it. The factory is a single global
 * setting, so the capture created last takes effect, and it must exist before the queue under test
 * asks for an output. parse() collects what the stream callbacks deliver, and decodeWhole() builds
 * on it to give the PCM for a whole file.
 */
#include "AudioTestSupport.h"

#include <QFile>

#include <condition_variable>
#include <mutex>

struct CaptureAll::Openings {
    mutable std::mutex mutex;
    QList<PcmFormat> formats;
};

namespace {
// The capture output, with each opening's format noted.
class NotingOutput final : public AudioOutput {
public:
    NotingOutput(std::unique_ptr<AudioOutput> inner, std::shared_ptr<CaptureAll::Openings> openings)
        : inner_(std::move(inner)), openings_(std::move(openings))
    {
    }
    QString name() const override { return inner_->name(); }
    // The format is noted before the inner output is asked, so an opening that fails is listed
    // too. The lock is dropped first, so a slow open does not hold up formats().
    bool open(const PcmFormat& format, QString* error) override
    {
        {
            std::lock_guard l(openings_->mutex);
            openings_->formats.append(format);
        }
        return inner_->open(format, error);
    }
    bool write(const char* data, size_t size) override { return inner_->write(data, size); }
    void setPaused(bool paused) override { inner_->setPaused(paused); }
    void discard() override { inner_->discard(); }
    void drain() override { inner_->drain(); }
    double latency() const override { return inner_->latency(); }
    void setVolume(float volume) override { inner_->setVolume(volume); }
    void interrupt() override { inner_->interrupt(); }
    void close() override { inner_->close(); }

private:
    std::unique_ptr<AudioOutput> inner_;
    std::shared_ptr<CaptureAll::Openings> openings_;
};
}  // namespace

CaptureAll::CaptureAll(PacedOutput::Pace pace) : openings_(std::make_shared<Openings>())
{
    // The counter is shared by all instances and raised before use, so the first capture of the
    // process writes to capture-1.pcm and the next to capture-2.pcm.
    path_ = dir_.filePath(QStringLiteral("capture-%1.pcm").arg(++count()));
    const QString path = path_;
    const std::shared_ptr<Openings> openings = openings_;
    // Copies the path and the shared pointer instead of capturing this, so an output does not
    // depend on the CaptureAll still being there.
    AudioOutputs::setFactory([path, pace, openings] {
        return std::make_unique<NotingOutput>(std::make_unique<CaptureOutput>(path, pace), openings);
    });
}

// Reads the file afresh on each call. An empty result can mean that nothing was written or that
// the file could not be opened, for instance because no output has made it yet.
QByteArray CaptureAll::bytes() const
{
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<PcmFormat> CaptureAll::formats() const
{
    std::lock_guard l(openings_->mutex);
    return openings_->formats;
}

// One condition variable serves every reason to wake: new permission, the gate opened, a pause
// changed, an interrupt. Several outputs may wait on it with flags of their own, so the code wakes
// all of them and each checks for itself.
struct GatedCapture::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    QByteArray bytes;
    int allowed = 0;
    bool unlimited = false;
    bool atGate = false;
    bool heldByPause = false;
    QList<float> volumes;
};

namespace {
class GatedOutput final : public AudioOutput {
public:
    explicit GatedOutput(std::shared_ptr<GatedCapture::State> state) : state_(std::move(state)) {}
    QString name() const override { return QStringLiteral("gated"); }
    // Ends an interruption left from earlier use, but leaves a pause in force. An invalid format
    // is refused.
    bool open(const PcmFormat& format, QString*) override
    {
        std::lock_guard l(state_->mutex);
        interrupted_ = false;
        return format.isValid();
    }
    // Checks the interrupt first, then the pause, then the permission, so an interrupted write
    // fails even when writes are allowed, and a paused one uses up no permission. With allowed at
    // 1, the first write brings it to 0 and stores its bytes; the second sets atGate and waits.
    bool write(const char* data, size_t size) override
    {
        std::unique_lock l(state_->mutex);
        for (;;) {
            if (interrupted_)
                return false;
            if (paused_) {
                state_->heldByPause = true;
            } else if (state_->unlimited || state_->allowed > 0) {
                break;
            } else {
                state_->atGate = true;
            }
            // The wait gives up the lock, which lets the test change the state. After any wake-up,
            // even a spurious one, the loop checks everything again.
            state_->changed.wait(l);
        }
        state_->atGate = false;
        state_->heldByPause = false;
        // One permission covers one call, whatever its size. Once the gate is unlimited the count
        // no longer matters and is left alone.
        if (!state_->unlimited)
            --state_->allowed;
        state_->bytes.append(data, qsizetype(size));
        return true;
    }
    // Wakes the waiting write on a pause as well as on a resume: a write standing at the gate has
    // to come round again to be marked as held by the pause.
    void setPaused(bool paused) override
    {
        std::lock_guard l(state_->mutex);
        paused_ = paused;
        state_->changed.notify_all();
    }
    // Only lifts the interruption; bytes already taken stay in the state for the test to compare.
    void discard() override
    {
        std::lock_guard l(state_->mutex);
        interrupted_ = false;
    }
    void drain() override {}
    double latency() const override { return 0; }
    void setVolume(float volume) override
    {
        std::lock_guard l(state_->mutex);
        state_->volumes.append(volume);
    }
    void interrupt() override
    {
        std::lock_guard l(state_->mutex);
        interrupted_ = true;
        state_->changed.notify_all();
    }
    void close() override {}

private:
    std::shared_ptr<GatedCapture::State> state_;
    bool paused_ = false;
    bool interrupted_ = false;
};
}

GatedCapture::GatedCapture() : state_(std::make_shared<State>())
{
    const std::shared_ptr<State> state = state_;
    AudioOutputs::setFactory([state] { return std::make_unique<GatedOutput>(state); });
}

// The factory goes first, so that no further gated output is made; then the gate opens, so that a
// write still waiting for permission can finish and its thread can end.
GatedCapture::~GatedCapture()
{
    AudioOutputs::setFactory({});
    open();
}

// Adds to what is left over: allowing 2 while 1 is unused lets 3 writes through.
void GatedCapture::allowWrites(int count)
{
    std::lock_guard l(state_->mutex);
    state_->allowed += count;
    state_->changed.notify_all();
}

// Nothing sets unlimited back, so an opened gate stays open for the life of the state.
void GatedCapture::open()
{
    std::lock_guard l(state_->mutex);
    state_->unlimited = true;
    state_->changed.notify_all();
}

QByteArray GatedCapture::bytes() const
{
    std::lock_guard l(state_->mutex);
    return state_->bytes;
}

bool GatedCapture::writeAtGate() const
{
    std::lock_guard l(state_->mutex);
    return state_->atGate;
}

bool GatedCapture::writeHeldByPause() const
{
    std::lock_guard l(state_->mutex);
    return state_->heldByPause;
}

QList<float> GatedCapture::volumes() const
{
    std::lock_guard l(state_->mutex);
    return state_->volumes;
}

// Properties are read inside the callback that announces them, and packet bytes are copied out, so
// the result does not depend on the stream after the return. The status is the first that is not
// 0, from opening, feeding or ending.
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
                // The cookie has no fixed length, so its size is asked for first and the array
                // made to fit before the bytes are fetched.
                uint32_t size = 0;
                s.getPropertyInfo(property, &size);
                out.cookie.resize(qsizetype(size));
                s.getProperty(property, &size, out.cookie.data());
            }
        },
        [&out](uint32_t byteCount, uint32_t packetCount, const char* data, const PacketDescription* packets) {
            // Without descriptions the whole run becomes one entry, so for such formats the length
            // of packets counts callbacks, not packets.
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
    // Empty input gives a piece of 0, which does no harm because the loop below then has no round
    // to run.
    const int piece = pieceSize > 0 ? pieceSize : int(bytes.size());
    // Ten bytes in pieces of 4 go in as 4, 4 and 2. A failing piece ends the loop, and its status
    // is kept.
    for (qsizetype at = 0; at < bytes.size() && out.status == 0; at += piece)
        out.status = stream->parseBytes(bytes.constData() + at, uint32_t(std::min<qsizetype>(piece, bytes.size() - at)), false);
    if (out.status == 0)
        out.status = stream->endOfInput();
    return out;
}

// Returns an empty array when parsing fails, when there are no packets or when no decoder can be
// made; the error text is dropped, so a caller cannot tell these apart.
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
    // Sends what the decoder still holds after the last packet through the same sink; without it
    // the end of the PCM could be missing.
    decoder->drain(sink);
    return pcm;
}
