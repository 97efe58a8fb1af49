/*
 * Decides where decoded sound goes and passes on interruptions. AudioOutputs::create() asks an
 * installed factory first and otherwise follows the environment variable, falling back to a silent
 * output when no sound server answers. PcmFormat::fromDescription() turns a stream description
 * into a format the outputs can open, or an invalid one. The factory and the interruption sink are
 * process-wide, each behind its own mutex, and a sink runs after its mutex is released.
 */
#include "AudioOutput.h"

#include "AudioInterruptions.h"
#include "AudioTypes.h"
#include "Log.h"
#include "PacedOutput.h"
#include "PulseOutput.h"

#include <QMutex>

bool StreamDescription::isLinearPCM() const { return formatID == AudioFormat::LinearPCM; }

int PcmFormat::bytesPerSample() const
{
    switch (type) {
    case SampleType::S8:
    case SampleType::U8:
        return 1;
    case SampleType::S16:
        return 2;
    case SampleType::S24:
        return 3;
    case SampleType::S32:
    case SampleType::F32:
        return 4;
    }
    return 0;
}

QString PcmFormat::text() const
{
    // The names are indexed by the number of the SampleType, so they must keep the order of that
    // enum. Stereo 16-bit reads "44100 Hz, 2 ch, s16le"; one-byte samples get no byte order.
    static const char* const names[] = {"s8", "u8", "s16", "s24", "s32", "f32"};
    return QStringLiteral("%1 Hz, %2 ch, %3%4")
        .arg(sampleRate)
        .arg(channels)
        .arg(QLatin1String(names[int(type)]))
        .arg(bytesPerSample() > 1 ? (bigEndian ? QStringLiteral("be") : QStringLiteral("le")) : QString());
}

PcmFormat PcmFormat::fromDescription(const StreamDescription& d)
{
    // A fresh PcmFormat has rate 0 and is therefore invalid. Rate and channels are filled in last,
    // so every early return hands back an invalid format.
    PcmFormat f;
    if (!d.isLinearPCM() || d.channelsPerFrame == 0 || d.sampleRate < 1 || d.sampleRate > 1e6)
        return f;
    const bool isFloat = d.formatFlags & AudioFormat::FlagIsFloat;
    const bool isSigned = d.formatFlags & AudioFormat::FlagIsSignedInteger;
    // Four bytes a frame in stereo make 2 bytes a sample. Five would also divide to 2, but 2 * 2
    // is not 5, so such a frame is refused.
    const uint32_t containerBytes = d.bytesPerFrame / d.channelsPerFrame;
    if (containerBytes * d.channelsPerFrame != d.bytesPerFrame)
        return f;
    switch (containerBytes) {
    case 1:
        f.type = isSigned ? SampleType::S8 : SampleType::U8;
        break;
    case 2:
        f.type = SampleType::S16;
        break;
    case 3:
        f.type = SampleType::S24;
        break;
    case 4:
        f.type = isFloat ? SampleType::F32 : SampleType::S32;
        break;
    default:
        return f;
    }
    if (!isFloat && !isSigned && containerBytes > 1)
        return f;  // unsigned wide samples: nothing sends them
    f.sampleRate = int(d.sampleRate);
    f.channels = int(d.channelsPerFrame);
    f.bigEndian = d.formatFlags & AudioFormat::FlagIsBigEndian;
    return f;
}

namespace {

QMutex& factoryMutex()
{
    // A local static is built on first use, so it is ready even for a call made during the
    // start-up of other statics.
    static QMutex m;
    return m;
}

std::function<std::unique_ptr<AudioOutput>()>& factory()
{
    static std::function<std::unique_ptr<AudioOutput>()> f;
    return f;
}

std::unique_ptr<AudioOutput> nowhere(const QString& why)
{
    static bool said = false;
    if (!said) {
        said = true;
        Log::line(QStringLiteral("Audio output: %1; playing to nowhere").arg(why));
    }
    return std::make_unique<NullOutput>();
}

std::unique_ptr<AudioOutput> chosen()
{
    const QString choice = qEnvironmentVariable("KALVEX_AUDIO_OUTPUT");
    if (choice == QLatin1String("null"))
        return std::make_unique<NullOutput>();
    // The prefix has eight characters, so a bare "capture:" without a path falls through to the
    // unknown choice.
    if (choice.startsWith(QLatin1String("capture:")) && choice.size() > 8)
        return std::make_unique<CaptureOutput>(choice.mid(8));
    if (choice == QLatin1String("pulse") || choice.isEmpty()) {
        // The answer of the sound server is asked once per process.
        static const bool answers = PulseOutput::serverAnswers();
        if (answers)
            return std::make_unique<PulseOutput>();
        return nowhere(QStringLiteral("no PulseAudio server answers"));
    }
    return nowhere(QStringLiteral("unknown KALVEX_AUDIO_OUTPUT \"%1\"").arg(choice));
}

QMutex& sinkMutex()
{
    static QMutex m;
    return m;
}

std::function<void(AudioInterruptions::Kind)>& interruptionSink()
{
    static std::function<void(AudioInterruptions::Kind)> s;
    return s;
}

}  // namespace

namespace AudioOutputs {
std::unique_ptr<AudioOutput> create()
{
    {
        // The factory runs with the mutex held, so it must not call setFactory() or create()
        // itself: this mutex is not recursive.
        QMutexLocker lock(&factoryMutex());
        if (factory())
            return factory()();
    }
    return chosen();
}

void setFactory(std::function<std::unique_ptr<AudioOutput>()> f)
{
    QMutexLocker lock(&factoryMutex());
    factory() = std::move(f);
}
}

namespace AudioInterruptions {
void report(Kind kind)
{
    // The sink is copied so that it runs unlocked and may call setSink(). A report already under
    // way can thus still reach the old sink after setSink() has returned.
    std::function<void(Kind)> sink;
    {
        QMutexLocker lock(&sinkMutex());
        sink = interruptionSink();
    }
    if (sink)
        sink(kind);
}

void setSink(std::function<void(Kind)> sink)
{
    QMutexLocker lock(&sinkMutex());
    interruptionSink() = std::move(sink);
}
}
