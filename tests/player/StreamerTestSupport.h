// Shared set-up of the streaming-engine tests: the double's audio source, a
// capture output taking PCM as fast as it comes, a streamer pointed at the
// source, its states as they were announced, and the log.
#pragma once

#include "AudioSourceDouble.h"
#include "AudioStreamer.h"
#include "AudioTestSupport.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "SlimProtoFrames.h"
#include "TestMedia.h"

#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

// point() gives the streamer its address and frame, playToEnd() starts it, the notification
// observer lets it play once buffered, and its states gather in states_ until it is idle again.
class StreamerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lock lets lines arrive from a thread other than the test's.
        Log::setSink([this](const QString& line) {
            QMutexLocker l(&logMutex_);
            logs_.append(line);
        });
        ASSERT_TRUE(source_.listen());
        QObject::connect(&streamer_, &AudioStreamer::stateChanged, &observer_, [this](int s) { states_.append(s); });
        NotificationCenter::defaultCenter().addObserver(&observer_, AudioStreamer::BufferedNotification, nullptr,
                                                        [this](const Notification& n) {
            ++buffered_;
            // With autoplay_ off the streamer stays buffered until the test plays it; the count
            // goes up either way.
            if (autoplay_)
                if (auto* s = qobject_cast<AudioStreamer*>(n.object))
                    s->playBufferWithTime(0);
        });
    }
    void TearDown() override
    {
        // Stopped while the observer and the sink still stand. logs_ and logMutex_ are destroyed
        // before streamer_, so the sink that uses them has to go here.
        streamer_.stop();
        NotificationCenter::defaultCenter().removeObserver(&observer_);
        Log::setSink({});
    }

    static QByteArray request() { return SlimProtoFrames::streamRequest(QStringLiteral("02:00:00:00:00:01")); }
    // The "strm s" frame from its opcode on.
    static QByteArray strmStart(quint16 port, char format, const char* pcm = "????")
    {
        // pcm needs four characters: "1321" sets sample size '1', rate '3', channels '2' and
        // endianness '1'.
        SlimProtoFrames::Strm s = SlimProtoFrames::Strm::start(port, request(), format);
        s.pcmSampleSize = pcm[0];
        s.pcmSampleRate = pcm[1];
        s.pcmChannels = pcm[2];
        s.pcmEndianness = pcm[3];
        return SlimProtoFrames::strm(s).mid(2);
    }
    // port replaces only the streamer's own port; the frame keeps the source's.
    void point(char format, const char* pcm = "????", int port = -1)
    {
        streamer_.setHost(QStringLiteral("127.0.0.1"));
        streamer_.setPort(port < 0 ? source_.port() : port);
        streamer_.setRequest(QString::fromLatin1(request()));
        streamer_.createFileReader(strmStart(source_.port(), format, pcm));
    }
    // Started, played and back to idle; held writes of the source go on as they come.
    bool playToEnd(int ms = 20000)
    {
        streamer_.start();
        // Idle also holds before playing begins, so Playing must have been seen. states_ is not
        // cleared here: a second run in one test has to clear it first.
        const bool ended = QTest::qWaitFor([&] {
            source_.releaseHeld();
            return sawPlaying() && streamer_.isIdle();
        }, ms);
        if (!ended) {
            QMutexLocker l(&logMutex_);
            QStringList seen;
            for (int st : states_)
                seen << QString::number(st);
            // With fewer than 20 lines the start is negative and mid() gives them all.
            ADD_FAILURE() << "states " << seen.join(u' ').toStdString() << " now " << streamer_.state() << " failure "
                          << streamer_.lastFailure() << "\n" << QStringList(logs_.mid(logs_.size() - 20)).join(QStringLiteral("\n")).toStdString();
        }
        return ended;
    }
    // Polls the present state, so one passed through quickly can be missed; states_ still records
    // it.
    bool reach(int state, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return streamer_.state() == state; }, ms);
    }
    bool sawPlaying() const { return states_.contains(AudioStreamer::Playing); }
    bool logged(const QString& part) const
    {
        QMutexLocker l(&logMutex_);
        for (const QString& line : logs_)
            if (line.contains(part))
                return true;
        return false;
    }

    AudioSourceDouble source_;
    CaptureAll capture_;
    AudioStreamer streamer_;
    QObject observer_;
    QList<int> states_;
    int buffered_ = 0;
    bool autoplay_ = true;
    mutable QMutex logMutex_;
    QStringList logs_;
};
