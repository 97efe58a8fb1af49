// The built-in player's cost: 60 s of FLAC and of Ogg Vorbis decoded through
// the streamer (socket, reader, buffers, output stage) into an output that
// takes them as fast as they come, each against its decoder library
// decoding the same file alone in this process ("ratio" counter); the time
// from a stream's start to the first buffer handed to the output; and a
// minute played in real time (the process's CPU time per second of audio,
// and how often the buffers ran dry).
#include "AudioSourceDouble.h"
#include "AudioStreamer.h"
#include "BenchMain.h"
#include "FlacInterleave.h"
#include "SocketReadStream.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "PacedOutput.h"
#include "PcmChecks.h"
#include "RatioInTurns.h"
#include "SlimProtoFrames.h"
#include "TestMedia.h"

#include <FLAC/stream_decoder.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <ctime>

namespace {

// A stream server on a thread of its own that writes one reply as fast as it is
// taken, so that the main thread's share stays out of the figures.
class BlockingSource {
public:
    BlockingSource()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 4);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~BlockingSource() { ::close(listener_); }
    quint16 port() const { return port_; }
    // Serves the next connection with the reply header and the body, then closes it.
    std::thread serveOnce(const QByteArray& body)
    {
        return std::thread([this, body] {
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0)
                return;
            char request[1024];
            [[maybe_unused]] const ssize_t r = ::recv(c, request, sizeof request, 0);
            // The body as it is, not copied behind the header first: a copy of megabytes would
            // hold back the reply's first byte.
            if (sendAll(c, AudioSourceDouble::replyHeader("audio/x-flac")))
                sendAll(c, body);
            ::close(c);
        });
    }

private:
    static bool sendAll(int socket, const QByteArray& bytes)
    {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::send(socket, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += n;
        }
        return true;
    }

    int listener_ = -1;
    quint16 port_ = 0;
};

// Takes the PCM as fast as it comes and reads every byte of it, as a sound server's copy
// does, with no file system's share in the figures (a capture file grew by megabytes a run).
class TakingOutput final : public PacedOutput {
public:
    TakingOutput() : PacedOutput(Pace::AsFed) {}
    QString name() const override { return QStringLiteral("taking"); }

    // Every byte the outputs of this process have taken.
    static std::atomic<uint64_t>& taken()
    {
        static std::atomic<uint64_t> bytes{0};
        return bytes;
    }

protected:
    bool consume(const char* data, size_t size) override
    {
        for (size_t at = 0; at < size; at += sizeof taken_)
            std::memcpy(taken_, data + at, std::min(size - at, sizeof taken_));
        benchmark::DoNotOptimize(taken_);
        taken() += size;
        return true;
    }

private:
    char taken_[16384];
};

// Every output from now on is one of those.
void outputsTakeAsFed()
{
    AudioOutputs::setFactory([] { return std::make_unique<TakingOutput>(); });
}

struct Fixture {
    BlockingSource source;
    QByteArray flac = TestMedia::bytes({"flac", 60.0});
    QByteArray ogg = TestMedia::bytes({"ogg", 60.0});
    Fixture()
    {
        Log::setSink([](const QString&) {});
        outputsTakeAsFed();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// One stream from the source, started on the spot, until it has played out; answers how
// often its buffers ran dry. The main thread waits for the streamer's notifications.
int throughStreamer(const QByteArray& file, char format, bool pcm16Stereo44k = false)
{
    Fixture& f = fixture();
    std::thread server = f.source.serveOnce(file);
    AudioStreamer streamer;
    const QByteArray request = SlimProtoFrames::streamRequest(QStringLiteral("02:00:00:00:00:01"));
    streamer.setHost(QStringLiteral("127.0.0.1"));
    streamer.setPort(f.source.port());
    streamer.setRequest(QString::fromLatin1(request));
    SlimProtoFrames::Strm start = SlimProtoFrames::Strm::start(f.source.port(), request, format);
    if (pcm16Stereo44k)
        start.pcm16Stereo44k();
    streamer.createFileReader(SlimProtoFrames::strm(start).mid(2));
    QEventLoop loop;
    int dry = 0;
    QObject::connect(&streamer, &AudioStreamer::stateChanged, [&](int s) {
        if (s == AudioStreamer::Primed)
            streamer.playBufferWithTime(0);
        if (s == AudioStreamer::Buffering)
            ++dry;
        if (s == AudioStreamer::Idle)
            loop.quit();
    });
    streamer.start();
    loop.exec();
    server.join();
    return dry;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}


// Both sides of a ratio make the same PCM from the same file: the baselines below interleave
// each decoded block into a buffer they reuse, as the readers do, and answer how many bytes
// they made, which must be what the output took from the streamer.

// libFLAC alone over the file in memory, each frame interleaved as the reader does.
uint64_t flacAlone(const QByteArray& file)
{
    struct Client {
        const QByteArray* bytes;
        qsizetype at = 0;
        std::vector<char> pcm;
        uint64_t made = 0;
    } client{&file, 0, {}, 0};
    FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
    FLAC__stream_decoder_init_stream(
        d,
        [](const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* c) {
            auto* s = static_cast<Client*>(c);
            const size_t n = std::min<size_t>(*bytes, size_t(s->bytes->size() - s->at));
            std::memcpy(buffer, s->bytes->constData() + s->at, n);
            s->at += qsizetype(n);
            *bytes = n;
            return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        },
        nullptr, nullptr, nullptr, nullptr,
        [](const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* c) {
            auto* s = static_cast<Client*>(c);
            const unsigned bytesPerSample = frame->header.bits_per_sample / 8;
            const size_t size = size_t(frame->header.blocksize) * frame->header.channels * bytesPerSample;
            if (s->pcm.size() < size)
                s->pcm.resize(size);
            interleaveFlac(buffer, frame->header.channels, bytesPerSample, 0, frame->header.blocksize, s->pcm.data());
            benchmark::DoNotOptimize(s->pcm.data());
            s->made += size;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        },
        nullptr, [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}, &client);
    FLAC__stream_decoder_process_until_end_of_stream(d);
    FLAC__stream_decoder_delete(d);
    return client.made;
}

// Tremor alone over the file in memory (one logical stream), each block of PCM made as the
// reader makes it.
uint64_t oggAlone(const QByteArray& file)
{
    uint64_t made = 0;
    forEachOggBlock(file, [&made](const char* data, size_t size) {
        benchmark::DoNotOptimize(data);
        made += size;
    });
    return made;
}

// The streamer's turn against the decoder's; fails the bench when the two made different PCM.
template <typename Alone>
void throughStreamerOverAlone(benchmark::State& state, const QByteArray& file, char format, Alone alone)
{
    uint64_t streamed = 0, made = 0;
    medianRatioInAlternateTurns(
        state,
        [&] {
            const uint64_t before = TakingOutput::taken();
            throughStreamer(file, format);
            streamed = TakingOutput::taken() - before;
        },
        [&] { made = alone(file); });
    if (streamed != made)
        state.SkipWithError("the streamer's output differs in size from the decoder's own");
}

void BM_FlacThroughStreamer(benchmark::State& state)
{
    throughStreamerOverAlone(state, fixture().flac, 'f', flacAlone);
}
BENCHMARK(BM_FlacThroughStreamer)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_OggThroughStreamer(benchmark::State& state)
{
    throughStreamerOverAlone(state, fixture().ogg, 'o', oggAlone);
}
BENCHMARK(BM_OggThroughStreamer)->Unit(benchmark::kMillisecond)->Iterations(11);

// The same decoding on both sides: how near 1 the turns of the pairs above come for equal work.
void BM_FlacAloneOverItself(benchmark::State& state)
{
    medianRatioInAlternateTurns(
        state, [] { benchmark::DoNotOptimize(flacAlone(fixture().flac)); },
        [] { benchmark::DoNotOptimize(flacAlone(fixture().flac)); });
}
BENCHMARK(BM_FlacAloneOverItself)->Unit(benchmark::kMillisecond)->Iterations(21);

// From the start of a stream to the first PCM the output is handed.
class FirstWriteOutput final : public PacedOutput {
public:
    explicit FirstWriteOutput(std::atomic<int64_t>& at) : PacedOutput(Pace::AsFed), at_(at) {}
    QString name() const override { return QStringLiteral("first-write"); }

protected:
    bool consume(const char*, size_t) override
    {
        int64_t none = 0;
        at_.compare_exchange_strong(none, std::chrono::steady_clock::now().time_since_epoch().count());
        return true;
    }

private:
    std::atomic<int64_t>& at_;
};

void BM_StartToFirstBuffer(benchmark::State& state)
{
    Fixture& f = fixture();
    const QByteArray flac = f.flac.left(f.flac.size() / 10);
    std::atomic<int64_t> first{0};
    AudioOutputs::setFactory([&first] { return std::make_unique<FirstWriteOutput>(first); });
    for (auto _ : state) {
        first = 0;
        const int64_t start = std::chrono::steady_clock::now().time_since_epoch().count();
        throughStreamer(flac, 'f');
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::duration(first - start)).count());
    }
    outputsTakeAsFed();
}
BENCHMARK(BM_StartToFirstBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A minute played at the output's own pace: the null output's, or the one KALVEX_AUDIO_OUTPUT
// names ("pulse": a sound server's). The CPU time is the whole process's, source included.
void BM_MinuteInRealTime(benchmark::State& state, const char* kind)
{
    const bool pcm = std::strcmp(kind, "raw") == 0;
    const TestMedia::Recipe recipe{kind, 60.0};
    const QByteArray body = pcm ? TestMedia::signal(recipe) : TestMedia::bytes(recipe);
    if (qEnvironmentVariableIsEmpty("KALVEX_AUDIO_OUTPUT"))
        AudioOutputs::setFactory([] { return std::make_unique<NullOutput>(PacedOutput::Pace::RealTime); });
    else
        AudioOutputs::setFactory({});
    double cpu = 0;
    int dry = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        dry += throughStreamer(body, pcm ? 'p' : 'f', pcm);
        cpu += processCpuSeconds() - before;
    }
    outputsTakeAsFed();
    state.counters["cpu_ms_per_audio_s"] = 1000.0 * cpu / (recipe.seconds * double(state.iterations()));
    state.counters["ran_dry"] = dry;
}
BENCHMARK_CAPTURE(BM_MinuteInRealTime, flac, "flac")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_MinuteInRealTime, pcm, "raw")->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

void benchSetUp(BenchSetUp& setUp)
{
    setUp.prepare = [] { fixture(); };
}
