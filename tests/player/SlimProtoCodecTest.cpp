// The second client's packet codec and frame reader: decoders on the
// captured server frames and on frames cut short, encoders read back by the
// double's own parser.
#include "Captures.h"
#include "SlimProtoFrames.h"
#include "ZVSlimProtoCodec.h"
#include "ZVSlimProtoFrameReader.h"

#include "Log.h"

#include <gtest/gtest.h>

using ZVSlimProtoCodec::Outcome;
namespace Frames = SlimProtoFrames;

namespace {

// A server frame without its two length bytes, as the decoders get it.
QByteArray body(const QByteArray& frame) { return frame.mid(2); }

// The frames the server sent after a HELO, split from one capture, by position: the tests use 0 as
// setd, 2 as aude and 3 as audg.
QByteArray capturedGreeting(int i) { return body(Frames::splitServerFrames(Captures::bytes(QStringLiteral("slimproto/after-helo.frames.bin"))).at(i)); }

// Reports a failed decode but still returns the packet, so the caller's own expectations run and
// show what was wrong with it.
Dict decoded(const QByteArray& frame)
{
    const ZVSlimProtoCodec::Decoded d = ZVSlimProtoCodec::decode(frame);
    EXPECT_EQ(d.outcome, Outcome::Done);
    return d.packet;
}

// Collects the log lines of each test in a list, so that they can be counted.
class Quiet : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log::setSink([this](const QString& l) { logs.append(l); });
    }
    // The sink refers to this fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override { Log::setSink({}); }
    QStringList logs;
};

using Codec = Quiet;

}  // namespace

TEST_F(Codec, DecodesTheCapturedStartWithItsRequest)
{
    const Dict p = decoded(body(Captures::bytes(QStringLiteral("slimproto/load-flac.strm-s.bin"))));
    EXPECT_EQ(p.value("command").toString(), "s");
    EXPECT_EQ(p.value("autostart").toString(), "1");
    EXPECT_EQ(p.value("mode").toString(), "f");
    EXPECT_EQ(p.value("pcmSampleSize").toString(), "?");
    EXPECT_EQ(p.value("threshold").toInt(), 226);
    // Single-byte fields such as this one come out as one-character text, so a zero byte is a
    // string holding a zero character and not an empty string.
    EXPECT_EQ(p.value("spdifEnable").toString(), QString(QChar(0)));
    EXPECT_EQ(p.value("transitionPeriod").toInt(), 10);
    EXPECT_EQ(p.value("transitionType").toString(), "0");
    EXPECT_EQ(p.value("serverPort").toInt(), 9000);
    EXPECT_EQ(p.value("serverIp").toInt(), 0);
    // The request line and its empty line, line ends included.
    EXPECT_EQ(ZVSlimProtoCodec::textBytes(p.value("header")), "GET /stream.mp3?player=02:00:00:00:00:01 HTTP/1.0\r\n\r\n");

    Frames::Strm s = Frames::Strm::start(3483, "GET / HTTP/1.0\r\n\r\n");
    s.serverIp = 0xc0a80105;
    s.replayGain = 1000;
    s.flags = 3;
    // The header text ends at the first zero byte; what follows it in the frame must not appear in
    // the decoded packet.
    s.request += QByteArray(1, '\0') + "after the zero";
    const Dict q = decoded(body(Frames::strm(s)));
    EXPECT_EQ(q.value("serverIp").toInt(), 0xc0a80105);
    EXPECT_EQ(q.value("replayGain").toInt(), 1000);
    EXPECT_EQ(q.value("flags").toInt(), 3);
    EXPECT_EQ(ZVSlimProtoCodec::textBytes(q.value("header")), "GET / HTTP/1.0\r\n\r\n");
}

TEST_F(Codec, DecodesAudioGainInBothForms)
{
    const Dict captured = decoded(capturedGreeting(3));
    EXPECT_EQ(captured.value("gainL").toInt(), 0x0f00);
    EXPECT_EQ(captured.value("gainR").toInt(), 0x0f00);
    EXPECT_EQ(captured.value("fixedDigital").toInt(), 1);
    EXPECT_EQ(captured.value("preampAtten").toInt(), 255);
    EXPECT_EQ(captured.value("sequenceNumber").toInt(), 0);

    // The old 14-byte form: gains of 0 to 128.
    Frames::Audg old;
    // Old gains are scaled by 512 to match the new form: 128 becomes 65536 and 64 becomes 32768.
    old.oldGainL = 128;
    old.oldGainR = 64;
    // Keeps the opcode and the old fields only. The two new gains would take bytes 14 to 21 and
    // the sequence number bytes 22 to 25.
    const Dict p = decoded(body(Frames::audg(old)).left(14));
    EXPECT_EQ(p.value("gainL").toInt(), 65536);
    EXPECT_EQ(p.value("gainR").toInt(), 32768);
    // A sequence number that was not sent stays absent, unlike the captured one, which is present
    // with the value 0.
    EXPECT_FALSE(p.contains("sequenceNumber"));

    EXPECT_EQ(decoded(capturedGreeting(2)).value("enable").toInt(), 1);
}

TEST_F(Codec, ReadsTheSyncGroupRightAfterTheServerAddress)
{
    const Dict p = decoded(body(Frames::serv(0x7f000001, "0123456789")));
    EXPECT_EQ(p.value("serverip").toInt(), 0x7f000001);
    EXPECT_EQ(p.value("syncgroupid").toString(), "0123456789");
    // A frame that ends after the address is valid and gives an empty group.
    EXPECT_EQ(decoded(body(Frames::serv(0x7f000001))).value("syncgroupid").toString(), "");
}

TEST_F(Codec, DecodesContinue)
{
    QByteArray c = "cont";
    // After the opcode come four bytes of interval (0x4000), one of loop, two of guid length (4)
    // and then the guid itself, numbers with the high byte first.
    c += QByteArray::fromHex("00004000") + char(1) + QByteArray::fromHex("0004") + "guid";
    const Dict p = decoded(c);
    EXPECT_EQ(p.value("icyMetaInterval").toInt(), 0x4000);
    EXPECT_EQ(p.value("loop").toInt(), 1);
    EXPECT_EQ(p.value("guid_len").toInt(), 4);
    EXPECT_EQ(p.value("guid").toString(), "guid");
}

TEST_F(Codec, AFrameShortOfItsFieldsIsMalformedAndLogged)
{
    // With no request this body is exactly 28 bytes, the shortest valid strm, so cutting it to 27
    // takes away the last byte of the address.
    const QByteArray strm = body(Frames::strm(Frames::Strm::of('t')));
    const QByteArray audg = body(Frames::audg({}));
    // Most cuts fall inside a field. In audg, 11 bytes lack the last byte of the old right gain,
    // which ends at 12; 20 stops halfway through the second new gain, and 24 halfway through the
    // sequence number.
    const struct {
        const char* name;
        QByteArray frame;
    } cases[] = {
        {"no opcode", "str"},
        {"strm without its address", strm.left(27)},
        {"cont without its guid length", QByteArray("cont") + QByteArray(6, '\0')},
        {"old audg without its right gain", audg.left(11)},
        {"audg with half a new gain", audg.left(20)},
        {"audg with half a sequence number", audg.left(24)},
        {"aude without its enable byte", "aude\x01"},
        {"serv without its whole address", "serv\x7f\x00\x00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the count below means one log line per malformed frame.
        logs.clear();
        EXPECT_EQ(ZVSlimProtoCodec::decode(c.frame).outcome, Outcome::Malformed);
        EXPECT_EQ(logs.size(), 1);
    }
    // The shortest whole forms still decode.
    EXPECT_EQ(ZVSlimProtoCodec::decode(strm.left(28)).outcome, Outcome::Done);
    // An audg may end at a field boundary: 12 bytes hold the opcode and both old gains, 22
    // everything but the sequence number.
    EXPECT_EQ(ZVSlimProtoCodec::decode(audg.left(12)).outcome, Outcome::Done);
    EXPECT_EQ(ZVSlimProtoCodec::decode(audg.left(22)).outcome, Outcome::Done);
    EXPECT_EQ(ZVSlimProtoCodec::decode("dsco").outcome, Outcome::Done);
    // Opcodes without a decoder travel as raw bytes.
    EXPECT_EQ(ZVSlimProtoCodec::decode(capturedGreeting(0)).outcome, Outcome::NoCodec);  // setd
    EXPECT_EQ(ZVSlimProtoCodec::decode("httpGET").outcome, Outcome::NoCodec);
}

TEST_F(Codec, EncodesTheHeloTheServerReads)
{
    // Device 0 is sent as 12, while the 9 used further down goes out unchanged. The uuid loses its
    // prefix and is read back as bare hex digits.
    Dict helo{{"deviceID", 0}, {"mac", "00:04:20:12:34:56"}, {"uuid", "urn:000102030405060708090a0b0c0d0e0f"}, {"reconnect", false}};
    // A capability with a null value is written as its name alone, without an equals sign.
    Dict caps{{"Model", "kalvex"}, {"ModelName", "Kalvex"}, {"SyncgroupID", Value()}};
    const ZVSlimProtoCodec::Encoded e = ZVSlimProtoCodec::encode("HELO", helo, caps);
    ASSERT_EQ(e.outcome, Outcome::Done);
    // The address starts at offset 2, after one byte each for device and revision.
    EXPECT_EQ(e.body.mid(2, 6), QByteArray::fromHex("000420123456"));
    const auto h = Frames::parseHelo(e.body);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->deviceId, 12);
    EXPECT_EQ(h->revision, 0);
    EXPECT_EQ(h->uuid, "000102030405060708090a0b0c0d0e0f");
    EXPECT_FALSE(h->reconnect());
    EXPECT_EQ(h->language, "EN");
    EXPECT_EQ(h->capabilities, "Model=kalvex,ModelName=Kalvex,SyncgroupID");

    helo.insert("reconnect", true);
    helo.insert("deviceID", 9);
    const auto again = Frames::parseHelo(ZVSlimProtoCodec::encode("HELO", helo, caps).body);
    EXPECT_TRUE(again->reconnect());
    EXPECT_EQ(again->deviceId, 9);

    // The first has five groups instead of six; the second has six, but 1FF does not fit in a
    // byte. Either one makes the whole HELO malformed.
    for (const char* mac : {"00:04:20:12:34", "00:04:20:12:34:1FF"}) {
        helo.insert("mac", mac);
        EXPECT_EQ(ZVSlimProtoCodec::encode("HELO", helo, caps).outcome, Outcome::Malformed);
    }
}

TEST_F(Codec, EncodesTheStatusReport)
{
    // The byte count travels as two 32-bit halves, so 1 and 5 are read back as 4294967301. The
    // single elapsed value fills two fields: 61500 ms as it is, and 61 whole seconds with the rest
    // cut off.
    const Dict stat{{"event", "STMt"},  {"decodeSize", 10000},  {"decodeFull", 2000},  {"bytesReceivedH", 1},
                    {"bytesReceivedL", 5}, {"elapsed_jiffies", 7658}, {"outputSize", 20000}, {"outputFull", 300},
                    {"elapsed", 61500}, {"serverTimestamp", 1000}};
    const ZVSlimProtoCodec::Encoded e = ZVSlimProtoCodec::encode("STAT", stat);
    ASSERT_EQ(e.outcome, Outcome::Done);
    ASSERT_EQ(e.body.size(), 51);
    const auto s = Frames::parseStat(e.body);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->event, "STMt");
    EXPECT_EQ(s->bufferSize, 10000u);
    EXPECT_EQ(s->bufferFullness, 2000u);
    EXPECT_EQ(s->bytesReceived, (quint64(1) << 32) + 5);
    EXPECT_EQ(s->signalStrength, 65535);  // absent
    EXPECT_EQ(s->jiffies, 7658u);
    EXPECT_EQ(s->outputBufferSize, 20000u);
    EXPECT_EQ(s->outputBufferFullness, 300u);
    EXPECT_EQ(s->elapsedSeconds, 61u);
    EXPECT_EQ(s->elapsedMilliseconds, 61500u);
    EXPECT_EQ(s->voltage, 0);
    EXPECT_EQ(s->serverTimestamp, 1000u);

    for (const char* key : {"decodeSize", "decodeFull", "bytesReceivedL", "bytesReceivedH", "elapsed_jiffies", "outputSize",
                            "outputFull", "elapsed"}) {
        SCOPED_TRACE(key);
        // Each round removes its key from a deep copy, which keeps stat whole for the rounds after
        // it.
        Dict missing = stat.deepCopy();
        missing.remove(key);
        EXPECT_EQ(ZVSlimProtoCodec::encode("STAT", missing).outcome, Outcome::Malformed);
    }
    Dict longEvent = stat.deepCopy();
    // The event has to fit its four-byte field; five characters are refused, not shortened.
    longEvent.insert("event", "STMtt");
    EXPECT_EQ(ZVSlimProtoCodec::encode("STAT", longEvent).outcome, Outcome::Malformed);
}

TEST_F(Codec, EncodesTheSmallPackets)
{
    EXPECT_EQ(ZVSlimProtoCodec::encode("DSCO", Dict{{"reason", 2}}).body, QByteArray(1, '\2'));
    EXPECT_EQ(ZVSlimProtoCodec::encode("DSCO", Dict()).outcome, Outcome::Malformed);
    // Four bytes of jiffies (258 is 0x0102), one of format, one of bit count (16 is 0x10) and four
    // of code make 10 bytes.
    EXPECT_EQ(ZVSlimProtoCodec::encode("IR", Dict{{"jiffies", 258}, {"format", 0}, {"noBits", 16}, {"code", 0x768900ff}}).body,
              QByteArray::fromHex("0000010200107689" "00ff"));
    // The text has 20 bytes, so a length of 21 takes in the closing zero as well. Both that zero
    // and the 0xff must survive the way through text and back.
    const QByteArray headers("HTTP/1.0 200 OK\r\n\xff\r\n", 21);
    EXPECT_EQ(ZVSlimProtoCodec::encode("RESP", Dict{{"headers", ZVSlimProtoCodec::bytesText(headers)}}).body, headers);
    EXPECT_EQ(ZVSlimProtoCodec::encode("RESP", Dict()).outcome, Outcome::Malformed);
    // BODY is valid without any field, whereas META has no encoder, which is a different outcome
    // from a malformed packet.
    EXPECT_EQ(ZVSlimProtoCodec::encode("BODY", Dict()).outcome, Outcome::Done);
    EXPECT_EQ(ZVSlimProtoCodec::encode("META", Dict()).outcome, Outcome::NoCodec);
    // The opcode is padded with spaces to four bytes and followed by a four-byte length that
    // counts the body alone: 4 + 4 + 2 = 10. Server frames differ, with a two-byte length in front
    // that includes the opcode.
    EXPECT_EQ(ZVSlimProtoCodec::clientFrame("IR", "ab"), QByteArray("IR  \0\0\0\2ab", 10));
}

// --- Frame reader ---------------------------------------------------------------------------

namespace {
// Bytes that arrive in given pieces; records the sizes the reader asks for.
struct Arrivals {
    QByteArray pending;
    QList<qint64> asked;
    // The returned function hands out at most max bytes and removes them from pending, so what is
    // left there shows what the reader did not take. It refers to this object, which must outlive
    // it.
    ZVSlimProtoFrameReader::ReadSome reader()
    {
        return [this](qint64 max) {
            asked.append(max);
            const QByteArray b = pending.left(max);
            pending.remove(0, b.size());
            return b;
        };
    }
};
}

TEST(FrameReader, KeepsALoneLengthByteAndNeverReadsIntoTheNextFrame)
{
    ZVSlimProtoFrameReader frames;
    QList<QByteArray> seen;
    const auto done = [&](const QByteArray& f) {
        seen.append(f);
        return true;
    };
    Arrivals in;
    const QByteArray t = Frames::strm(Frames::Strm::of('t'));
    ASSERT_EQ(t.left(2), QByteArray::fromHex("001c"));
    // Half of the length arrives alone. The reader has to hold that byte until the next call, or
    // it would take the second length byte for the first.
    in.pending = t.left(1);
    frames.read(in.reader(), done);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(frames.hasPartialFrame());
    in.pending = t.mid(1);
    frames.read(in.reader(), done);
    ASSERT_EQ(seen, QList<QByteArray>{body(t)});

    // 1500 bytes, then the next frame in the same arrival.
    seen.clear();
    in.asked.clear();
    const QByteArray big = Frames::frame("blob", QByteArray(1496, 'x'));
    in.pending = big + t;
    frames.read(in.reader(), done);
    ASSERT_EQ(seen, (QList<QByteArray>{body(big), body(t)}));
    // Two bytes of length, then the 1500-byte body in pieces of at most 1024: 1024 + 476. The last
    // request stops at the end of the frame, which leaves the following frame untouched.
    EXPECT_EQ(in.asked.mid(0, 3), (QList<qint64>{2, 1024, 476}));
    EXPECT_FALSE(frames.hasPartialFrame());
}

TEST(FrameReader, StopsWhenTheHandlerSaysSo)
{
    ZVSlimProtoFrameReader frames;
    Arrivals in;
    const QByteArray t = Frames::strm(Frames::Strm::of('t'));
    in.pending = t + t;
    int n = 0;
    // Returns false at the very first frame, since 1 < 1 does not hold.
    frames.read(in.reader(), [&](const QByteArray&) { return ++n < 1; });
    EXPECT_EQ(n, 1);
    // The second frame is still with the source, complete with its length, so stopping loses no
    // bytes.
    EXPECT_EQ(in.pending, t);
}
