/*
 * Carries out the server's strm, cont, audg and aude commands on the decoder and the audio stream,
 * and reports to the server what becomes of them. Commands act at once; whatever must wait for the
 * buffers to fill or drain is left to timerCallback(), which polls the decoder's status. The two
 * halves share the sent... flags: a command resets or sets them, and the timer uses them to act
 * once per condition instead of on each tick. Commands report through the client's status
 * callback, the timer through sendStatus() with the figures it has just polled.
 */
#include "ZVPlayback.h"

#include "DataSlimProto.h"
#include "Log.h"
#include "Scheduler.h"
#include "ZVSlimProto.h"
#include "ZVSlimProtoCodec.h"

#include <algorithm>
#include <array>

namespace {

const QString kStatusTimer = QStringLiteral("status");
const QString kPauseTimeout = QStringLiteral("localPause");
const QString kStopTimeout = QStringLiteral("localStop");

// Volume index to 16.16 gain (65536 is unity).
constexpr std::array<quint32, ZVPlayback::kVolumeSteps> kGain{
    16,    18,    22,    26,    31,    36,    43,    51,    61,    72,    85,    101,   120,   142,   168,   200,   237,
    281,   333,   395,   468,   555,   658,   781,   926,   980,   1037,  1098,  1162,  1230,  1302,  1378,  1458,  1543,
    1634,  1729,  1830,  1937,  2050,  2048,  2304,  2304,  2560,  2816,  2816,  3072,  3328,  3328,  3584,  3840,  4096,
    4352,  4608,  4864,  5120,  5376,  5632,  6144,  6400,  6656,  7168,  7680,  7936,  8448,  8960,  9472,  9984,  10752,
    11264, 12032, 12544, 13312, 14080, 14848, 15872, 16640, 17664, 18688, 19968, 20992, 22272, 23552, 24832, 26368, 27904,
    29696, 31232, 33024, 35072, 37120, 39424, 41728, 44032, 46592, 49408, 52224, 55296, 58624, 61952, 65536};

int clampIndex(int index) { return std::clamp(index, 0, ZVPlayback::kVolumeSteps - 1); }

quint32 u32(const Dict& d, const char* key) { return quint32(d.value(QLatin1String(key)).toInt()); }
int i32(const Dict& d, const char* key) { return int(d.value(QLatin1String(key)).toInt()); }
QString text(const Dict& d, const char* key) { return d.value(QLatin1String(key)).toString(); }
// Missing or empty text gives a null character, which matches none of the commands or modes
// compared against.
QChar letter(const Dict& d, const char* key)
{
    const QString t = text(d, key);
    return t.isEmpty() ? QChar() : t.at(0);
}

}  // namespace

// The client, decoder and stream class are held by reference and not owned, so they must outlive
// this object. The callback and subscriptions are in place before initAudio() is given the client.
ZVPlayback::ZVPlayback(ZVSlimProto& client, ZVSPDecode& decoder, ZVSPStreamClass& streams, QObject* parent)
    : QObject(parent), client_(client), decoder_(decoder), streams_(streams)
{
    client_.setStatusPacketCallback(this, [this](const QString& event, const Value& timestamp) {
        return playbackStatusCallback(event, timestamp);
    });
    client_.subscribeToOpcode(QStringLiteral("strm"), this, [this](const Dict& p) { return strm(p); });
    client_.subscribeToOpcode(QStringLiteral("cont"), this, [this](const Dict& p) { return cont(p); });
    client_.subscribeToOpcode(QStringLiteral("audg"), this, [this](const Dict& p) { return audg(p, false); });
    client_.subscribeToOpcode(QStringLiteral("aude"), this, [this](const Dict& p) { return aude(p); });
    Scheduler::instance().every(this, kStatusTimer, kStatusInterval, [this] { timerCallback(); });
    decoder_.initAudio(client_);
}

// The timers' functions capture this, so none may stay pending once the object is gone.
ZVPlayback::~ZVPlayback() { Scheduler::instance().cancelAll(this); }

void ZVPlayback::stop()
{
    decoder_.stop();
    // The constructor is where this timer is started, so after stop() there is no more polling,
    // and no event that depends on it. The stream is not disconnected here.
    Scheduler::instance().cancel(this, kStatusTimer);
    setSource(QStringLiteral("off"));
}

void ZVPlayback::playFileInLoop(const QString& file)
{
    Log::line(QStringLiteral("loop file %1").arg(file));
    setSource(file);
    // The flush has to come before the loop is loaded: the streams share one buffer, and flushing
    // afterwards would empty it again.
    streamDisconnect(-1, true);
    streams_.loadLoop(file);
    ZVSPDecode::Start start;
    start.mode = QStringLiteral("m");
    decoder_.start(start);
    decoder_.resumeDecoder();
    // The decoder was resumed directly, so the timer must not do it a second time. The audio is
    // left to the timer: autostart '1' and a threshold of 0 let it resume as soon as enough output
    // is ready.
    sentResumeDecoder_ = true;
    autostart_ = u'1';
    threshold_ = 0;
    sentResume_ = false;
}

// --- Status -----------------------------------------------------------------------------------

Dict ZVPlayback::playbackStatusCallback(const QString& event, const Value& timestamp)
{
    const Dict decoded = decoder_.status();
    // Without figures of the decoder, the client's defaults make the report whole.
    Dict status = decoded.isNull() ? client_.defaultStatusCallback(event, timestamp) : decoded.deepCopy();
    // Written after the figures are copied, so these values win over entries of the same name and
    // the decoder's own dictionary stays as it was.
    status.insert(QStringLiteral("opcode"), QStringLiteral("STAT"));
    status.insert(QStringLiteral("event"), event);
    if (!timestamp.isNull())
        status.insert(QStringLiteral("serverTimestamp"), timestamp);
    status.insert(QStringLiteral("isStreaming"), stream_ != nullptr);
    status.insert(QStringLiteral("isLooping"), isLooping_);
    status.insert(QStringLiteral("signalStrength"), signalStrength_);
    return status;
}

void ZVPlayback::sendStatus(Dict status, const QString& event, const Value& timestamp)
{
    status.insert(QStringLiteral("opcode"), QStringLiteral("STAT"));
    status.insert(QStringLiteral("event"), event);
    // The key is removed, not just left alone, so that a timestamp already among the figures
    // cannot go out with an event that has none.
    if (timestamp.isNull())
        status.remove(QStringLiteral("serverTimestamp"));
    else
        status.insert(QStringLiteral("serverTimestamp"), timestamp);
    status.insert(QStringLiteral("signalStrength"), signalStrength_);
    client_.send(status);
    // Restarts the interval for the periodic "STMt", so a tick that has just reported something
    // else does not add one.
    statusTimestamp_ = SlimProto::getTicks();
}

// The reports of commands and operations, through the client's status callback.
void ZVPlayback::report(const QString& event, const Value& timestamp) { client_.sendStatus(event, timestamp); }

// --- Server commands -----------------------------------------------------------------------------

bool ZVPlayback::strm(const Dict& p)
{
    const QChar command = letter(p, "command");
    if (command == u's') {
        // The old stream goes before the decoder is set up for the new one, with a flush, so none
        // of its bytes are decoded as the new track. The server sees "STMf" before "STMc".
        streamDisconnect(-1, true);
        ZVSPDecode::Start start;
        start.mode = text(p, "mode");
        start.transitionType = text(p, "transitionType");
        start.transitionPeriod = i32(p, "transitionPeriod");
        start.replayGain = u32(p, "replayGain");
        start.outputThreshold = i32(p, "outputThreshold");
        // Only the low two bits are the polarity: flags of 7 give 3, and flags of 4 give 0.
        start.polarityInversion = i32(p, "flags") & 3;
        start.pcmSampleSize = text(p, "pcmSampleSize");
        start.pcmSampleRate = text(p, "pcmSampleRate");
        start.pcmChannels = text(p, "pcmChannels");
        start.pcmEndianness = text(p, "pcmEndianness");
        decoder_.start(start);
        mode_ = letter(p, "mode");
        // The request is kept because it can be sent only once the stream is ready for writing;
        // streamWriteHeader() sends it then. It must be stored before streamConnect() below.
        header_ = ZVSlimProtoCodec::textBytes(p.value(QStringLiteral("header")));
        autostart_ = letter(p, "autostart");
        threshold_ = i32(p, "threshold");
        // A new stream starts with nothing reported. tracksStarted_ is left alone, because the
        // decoder's count is compared with it and a following track shows as a higher number.
        sentResume_ = sentResumeDecoder_ = sentDecoderFullEvent_ = false;
        sentDecoderUnderrunEvent_ = sentOutputUnderrunEvent_ = sentAudioUnderrunEvent_ = false;
        isLooping_ = false;
        const quint32 ip = u32(p, "serverIp");
        // An address of 0 stands for the server that sent the command.
        streamConnect(ip == 0 ? client_.getServerIp() : ip, quint16(u32(p, "serverPort")));
    } else if (command == u'p') {
        // A pause from the server replaces one that was waiting locally, which would otherwise
        // fire later on top of it.
        stopPauseAndStopTimers();
        pauseInternal(u32(p, "replayGain"));
    } else if (command == u'u') {
        decoder_.resumeAudio(u32(p, "replayGain"));
        // Tells the timer that the server has taken the decision: it then neither resumes the
        // audio by itself nor sends "STMl" for this start.
        sentResume_ = sentDecoderFullEvent_ = true;
        report(QStringLiteral("STMr"));
    } else if (command == u'q') {
        stopPauseAndStopTimers();
        stopInternal();
    } else if (command == u'f') {
        // The decoder's data and the stream's buffer are separate, so both are cleared;
        // streamDisconnect() then reports "STMf" whether or not a stream was open.
        decoder_.flush();
        streamDisconnect(-1, true);
    } else if (command == u'a') {
        decoder_.skipAhead(u32(p, "replayGain"));
    } else if (command == u't') {
        // The field carries the server's timestamp here and is returned as it came, unlike in "p",
        // "u" and "a", where it is passed to the decoder as a number.
        report(QStringLiteral("STMt"), p.value(QStringLiteral("replayGain")));
    }
    return true;
}

bool ZVPlayback::cont(const Dict& p)
{
    if (u32(p, "loop") == 1) {
        isLooping_ = true;
        if (stream_)
            stream_->markLoop();
    }
    if (const quint32 interval = u32(p, "icyMetaInterval"); interval != 0 && stream_)
        stream_->icyMetaInterval(interval);
    if (const int length = i32(p, "guid_len"); length != 0)
        decoder_.setGuid(text(p, "guid"), length);
    // The timer resumes the decoder only for '0' and '1', so '2' and '3' hold it back until this
    // command. '2' becomes '0', which still waits for the server to start the audio; anything else
    // becomes '1', which starts it without being told.
    autostart_ = autostart_ == u'2' ? u'0' : u'1';
    return false;
}

bool ZVPlayback::audg(const Dict& p, bool isLocal)
{
    if (!isLocal) {
        const Value sequence = p.value(QStringLiteral("sequenceNumber"));
        // A gain whose number does not match the local one is dropped, yet counts as handled. One
        // without a number, such as setGain() makes, goes through.
        if (sequence.isNumber() && !isSequenceNumberInSync(quint32(sequence.toInt())))
            return true;
        stopPauseAndStopTimers();
    }
    decoder_.audioGain(u32(p, "gainL"), u32(p, "gainR"));
    return true;
}

bool ZVPlayback::aude(const Dict& p)
{
    decoder_.audioEnable(i32(p, "enable"));
    return false;
}

void ZVPlayback::pauseInternal(quint32 interval)
{
    decoder_.pauseAudio(interval);
    // Just the open-ended pause is reported; one with an interval goes to the decoder without an
    // event.
    if (interval == 0)
        report(QStringLiteral("STMp"));
    Scheduler::instance().cancel(this, kPauseTimeout);
}

void ZVPlayback::stopInternal()
{
    // While capturing, the decoder and the source are left as they are, but the stream is dropped
    // in either case.
    if (source_ != QLatin1String("capture")) {
        decoder_.stop();
        setSource(QStringLiteral("off"));
    }
    streamDisconnect(-1, true);
    // Back to zero so that the next first track counts as new, and so that the timer may start the
    // audio again, which it does only at zero.
    tracksStarted_ = 0;
    Scheduler::instance().cancel(this, kStopTimeout);
}

void ZVPlayback::setSource(const QString& source)
{
    // Setting the present source again does nothing, so switching to capture twice does not stop
    // and restart the decoder.
    if (source == source_)
        return;
    Log::line(QStringLiteral("source=%1").arg(source));
    const bool wasCapture = source_ == QLatin1String("capture");
    // Stored before the decoder is called, so code reached from those calls already sees the new
    // source. Capture is switched off before the new source is set up.
    source_ = source;
    if (wasCapture)
        decoder_.capture(false);
    if (source == QLatin1String("capture")) {
        decoder_.stop();
        decoder_.capture(true);
    }
}

// --- Volume ------------------------------------------------------------------------------------

quint32 ZVPlayback::getGainFromVolume(int index) { return kGain[size_t(clampIndex(index))]; }

void ZVPlayback::setVolume(int index)
{
    volume_ = clampIndex(index);
    setGain(getGainFromVolume(volume_));
}

void ZVPlayback::setGain(quint32 gain) { audg(Dict{{QStringLiteral("gainL"), gain}, {QStringLiteral("gainR"), gain}}, false); }

int ZVPlayback::translateServerGain(quint32 gain)
{
    // Finds the first index whose gain is above the one given: 20 passes 16 and 18 and stops at
    // 22, index 2. The last entry is not looked at, so a gain that nothing exceeds gives
    // kVolumeSteps - 2.
    for (int i = 0; i < kVolumeSteps - 1; ++i) {
        if (gain < kGain[size_t(i)])
            return i;
    }
    return kVolumeSteps - 2;
}

bool ZVPlayback::isSequenceNumberInSync(quint32 number) const
{
    if (number == sequenceNumber_)
        return true;
    Log::line(QStringLiteral("server sequence # out of sync. server: %1  local: %2").arg(number).arg(sequenceNumber_));
    return false;
}

void ZVPlayback::setCaptureVolume(int index)
{
    // Remembered in any mode but passed on only in "play"; setCapturePlayMode() applies it when
    // that mode begins.
    captureVolume_ = clampIndex(index);
    if (capturePlayMode_ == QLatin1String("play"))
        decoder_.captureGain(getGainFromVolume(captureVolume_), getGainFromVolume(captureVolume_));
}

void ZVPlayback::setCapturePlayMode(const QString& mode)
{
    // Must be set before setCaptureVolume() is called below, which does not touch the gain unless
    // the mode is already "play". Other modes capture with a gain of 0.
    capturePlayMode_ = mode;
    if (mode.isEmpty()) {
        setSource(QStringLiteral("off"));
        return;
    }
    setSource(QStringLiteral("capture"));
    if (mode == QLatin1String("play"))
        setCaptureVolume(captureVolume_);
    else
        decoder_.captureGain(0, 0);
}

// --- Local time-outs ------------------------------------------------------------------------

void ZVPlayback::startLocalPauseTimeout()
{
    // A pending time-out is left running, so repeated calls do not push its moment back.
    if (!Scheduler::instance().isPending(this, kPauseTimeout))
        Scheduler::instance().after(this, kPauseTimeout, kLocalTimeout, [this] { pause(); });
}

void ZVPlayback::startLocalStopTimeout()
{
    if (!Scheduler::instance().isPending(this, kStopTimeout))
        Scheduler::instance().after(this, kStopTimeout, kLocalTimeout, [this] { stopInternal(); });
}

bool ZVPlayback::isLocalPauseOrStopTimeoutActive() const
{
    return Scheduler::instance().isPending(const_cast<ZVPlayback*>(this), kPauseTimeout) ||
           Scheduler::instance().isPending(const_cast<ZVPlayback*>(this), kStopTimeout);
}

void ZVPlayback::stopPauseAndStopTimers()
{
    Log::line(QStringLiteral("stopping local pause timer"));
    Scheduler::instance().cancel(this, kPauseTimeout);
    Scheduler::instance().cancel(this, kStopTimeout);
}

// --- The audio stream -------------------------------------------------------------------------

void ZVPlayback::streamConnect(quint32 ip, quint16 port)
{
    // Ends a capture before the connection is made. The report comes last, so that its isStreaming
    // entry already reflects the new stream.
    setSource(QStringLiteral("stream"));
    stream_ = streams_.connect(ip, port, *this);
    report(QStringLiteral("STMc"));
}

// There are three outcomes. With flush, the shared buffer is emptied and "STMf" sent, stream or no
// stream. Without it, an open stream is closed and "DSCO" sent with the reason, while the bytes
// already buffered stay and can play to their end. Without flush and without a stream nothing
// happens, so a second close is not reported.
void ZVPlayback::streamDisconnect(int reason, bool flush)
{
    if (stream_) {
        Log::line(QStringLiteral("disconnect streambuf"));
        stream_->disconnectStream();
        stream_.reset();
        if (!flush) {
            client_.send(Dict{{QStringLiteral("opcode"), QStringLiteral("DSCO")}, {QStringLiteral("reason"), reason}});
            return;
        }
    } else if (!flush) {
        return;
    } else {
        Log::line(QStringLiteral("flush streambuf"));
    }
    // The buffer is the stream class's: all streams fill the same one.
    streams_.flush();
    report(QStringLiteral("STMf"));
}

void ZVPlayback::streamWriteHeader(ZVSPStream& stream, const QString& error)
{
    if (!error.isEmpty()) {
        Log::line(QStringLiteral("write error: %1").arg(error));
        // This drops stream_, which may be the very stream passed in, so the argument must not be
        // used afterwards.
        streamDisconnect(1, false);
        return;
    }
    stream.writeData(header_);
}

void ZVPlayback::streamReadClose(ZVSPStream&, const QString& error, bool flag)
{
    if (!error.isEmpty()) {
        Log::line(QStringLiteral("read error: %1").arg(error));
        streamDisconnect(1, false);
        return;
    }
    // An error gives reason 1; otherwise the flag chooses between 2 and 0. No flush, because a
    // stream that has ended normally still has buffered audio to play.
    streamDisconnect(flag ? 2 : 0, false);
}

void ZVPlayback::streamHttpHeaders(const QByteArray& headers)
{
    client_.send(Dict{{QStringLiteral("opcode"), QStringLiteral("RESP")}, {QStringLiteral("headers"), ZVSlimProtoCodec::bytesText(headers)}});
}

// --- The status timer ---------------------------------------------------------------------------

void ZVPlayback::timerCallback()
{
    const Dict polled = decoder_.status();
    // Without figures nothing can be judged, so the whole pass is skipped, queued packets
    // included.
    if (polled.isNull())
        return;
    const Dict status = polled.deepCopy();  // the reports below write into it
    const int decodeState = i32(status, "decodeState");
    const int audioState = i32(status, "audioState");
    const double decodeFull = status.value(QStringLiteral("decodeFull")).toDouble();
    const double decodeSize = status.value(QStringLiteral("decodeSize")).toDouble();
    auto tick = [&](const QString& event) { sendStatus(status, event, Value()); };

    // Reads on while the buffer is under four fifths full: 790 of 1000 reads, 800 does not.
    // Testing the size first avoids dividing by zero.
    if (decodeSize > 0 && decodeFull / decodeSize < 0.8 && stream_)
        stream_->readData();

    if (decodeState & (2 | 4)) {
        if (!sentDecoderUnderrunEvent_) {
            // With a stream open, bits 4 and 8 must both be set to count as a decoding error;
            // without one, bit 8 is enough. A state of 10 thus sends "STMn" only when the stream
            // has closed. It goes ahead of "STMd", which follows in both cases.
            const int errorBits = stream_ ? (4 | 8) : 8;
            if ((decodeState & errorBits) == errorBits)
                tick(QStringLiteral("STMn"));
            Log::line(QStringLiteral("status DECODE UNDERRUN"));
            tick(QStringLiteral("STMd"));
            sentDecoderUnderrunEvent_ = true;
            sentDecoderFullEvent_ = false;
            decoder_.songEnded();
        }
    } else {
        sentDecoderUnderrunEvent_ = false;
    }

    if (audioState & 2) {
        // If the decoder has run dry too, possibly earlier in this same pass, playback is over:
        // the decoder stops and "STMu" goes out. If the decoder has not and a stream is open, the
        // output has merely outrun it, so the audio is paused and "STMo" sent.
        if (sentDecoderUnderrunEvent_ && !sentAudioUnderrunEvent_) {
            Log::line(QStringLiteral("status AUDIO UNDERRUN"));
            decoder_.stop();
            tick(QStringLiteral("STMu"));
            sentAudioUnderrunEvent_ = true;
        } else if (!sentOutputUnderrunEvent_ && stream_) {
            Log::line(QStringLiteral("status OUTPUT UNDERRUN"));
            decoder_.pauseAudio(0);
            tick(QStringLiteral("STMo"));
            sentOutputUnderrunEvent_ = true;
        }
    } else {
        sentAudioUnderrunEvent_ = sentOutputUnderrunEvent_ = false;
    }

    const int started = i32(status, "tracksStarted");
    // The decoder's count must have passed the last one reported: going from 1 to 2 sends one
    // "STMs", and later ticks at 2 send none.
    if ((decodeState & 1) && !(audioState & 32) && started > tracksStarted_) {
        Log::line(QStringLiteral("status TRACK STARTED"));
        tick(QStringLiteral("STMs"));
        tracksStarted_ = started;
    }

    // In mode 'o' the server's threshold decides, otherwise 2048 bytes. The fill must be above it:
    // 2048 still waits, 2049 resumes.
    const double limit = mode_ == u'o' ? threshold_ : 2048;
    if (decodeFull > limit && (autostart_ == u'0' || autostart_ == u'1') && !(decodeState & 1) && !sentResumeDecoder_ &&
        !(audioState & 32)) {
        Log::line(QStringLiteral("resume decoder, %1 bytes buffered, decode threshold %2").arg(decodeFull).arg(limit));
        decoder_.resumeDecoder();
        sentResumeDecoder_ = true;
    }

    if (tracksStarted_ == 0 && !(audioState & 32)) {
        const Value received = status.value(QStringLiteral("bytesReceivedL"));
        const Value outputTime = status.value(QStringLiteral("outputTime"));
        // A closed stream passes without the byte count, since a track shorter than the threshold
        // would otherwise never start. Some output, above 50, must be ready in both cases.
        if ((received.toDouble() > threshold_ || !stream_) && outputTime.toDouble() > 50) {
            // With '1' the player starts the audio itself. Otherwise "STMl" tells the server that
            // the buffer is ready, and the start is left to its "u" command.
            if (autostart_ == u'1' && !sentResume_) {
                Log::line(QStringLiteral("resume audio bytesReceivedL=%1 outputTime=%2 threshold=%3")
                              .arg(received.toString(), outputTime.toString())
                              .arg(threshold_));
                decoder_.resumeAudio(0);
                sentResume_ = sentDecoderFullEvent_ = true;
            } else if (!sentDecoderFullEvent_) {
                Log::line(QStringLiteral("status FULL"));
                tick(QStringLiteral("STMl"));
                sentDecoderFullEvent_ = true;
            }
        }
    }

    if ((decodeState & 1) && (statusTimestamp_.isNull() || SlimProto::getTicks() - statusTimestamp_.toInt() > 1000))
        tick(QStringLiteral("STMt"));

    // One packet is taken per pass; further ones wait for the next ticks.
    if (const Dict packet = decoder_.dequeuePacket(); !packet.isNull())
        client_.send(packet);
}
