// Framing of the stream's bytes, fed the way reads can cut them.
#include "Captures.h"
#include "Json.h"
#include "Log.h"
#include "StreamParser.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Records what the parser hands over, in order of arrival. A test steers the parser from here:
// verdict is the answer given to each reply header, and onMessage runs in the middle of a
// dispatch, so it can call back into the parser.
struct Collector : StreamParser::Sink {
    QList<HttpResponseHeader> headers;
    QList<Dict> messages;
    int finished = 0;
    StreamParser::Verdict verdict = StreamParser::Verdict::Continue;
    std::function<void(const Dict&)> onMessage;

    StreamParser::Verdict replyHeader(const HttpResponseHeader& h) override
    {
        headers.append(h);
        return verdict;
    }
    void message(const Dict& m) override
    {
        // Stored before the hook runs, so a message whose hook clears the parser is still counted.
        messages.append(m);
        if (onMessage)
            onMessage(m);
    }
    void replyFinished() override { ++finished; }
};

// The length is counted in bytes of the body as passed in, so text outside ASCII must be encoded
// before it gets here.
QByteArray plainReply(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nServer: test\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The size line is hexadecimal and counts the data without its closing line break: 16 bytes of
// data are announced as 10.
QByteArray chunk(const QByteArray& data) { return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n"; }

const QByteArray kChunkedHeader = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

class StreamParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink captures the fixture, so TearDown has to take it out again before the fixture
        // is destroyed.
        Log::setSink([this](const QString& l) { logs.append(l); });
    }
    void TearDown() override { Log::setSink({}); }
    // One call stands for one read from the socket: whatever an earlier call left unparsed is
    // still in the buffer and is continued here.
    void feed(const QByteArray& bytes)
    {
        parser.append(bytes);
        parser.process(sink);
    }
    StreamParser parser;
    Collector sink;
    QStringList logs;
};

}  // namespace

TEST_F(StreamParserTest, PlainReplyWaitsForItsWholeBody)
{
    const QByteArray reply = plainReply(R"([{"channel":"/meta/handshake","successful":true}])");
    const qsizetype header = reply.indexOf("\r\n\r\n") + 4;
    // The first cut leaves a complete header with no body at all, the second a body of seven bytes
    // that is not yet valid JSON.
    for (qsizetype cut : {header, header + 7}) {
        StreamParser p;
        Collector c;
        p.append(reply.left(cut));
        p.process(c);
        EXPECT_TRUE(c.messages.isEmpty()) << cut;
        p.append(reply.mid(cut));
        p.process(c);
        ASSERT_EQ(c.messages.size(), 1) << cut;
        EXPECT_EQ(c.finished, 1);
    }
    EXPECT_FALSE(logs.contains("no JSON value!"));
}

TEST_F(StreamParserTest, EveryCutOfACapturedStreamGivesTheSameMessages)
{
    // The whole captured session (e): one reply header and its chunks.
    const QByteArray bytes = Captures::bytes("cometd/e-stream.response.bin");
    ASSERT_FALSE(bytes.isEmpty());
    Collector whole;
    {
        StreamParser p;
        p.append(bytes);
        p.process(whole);
    }
    ASSERT_GT(whole.messages.size(), 5);
    for (int slice : {1, 2, 7, 100, 4096}) {
        StreamParser p;
        Collector c;
        for (qsizetype i = 0; i < bytes.size(); i += slice) {
            p.append(bytes.mid(i, slice));
            p.process(c);
        }
        // Must stop the test on a mismatch, as the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(c.messages.size(), whole.messages.size()) << slice;
        for (int i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(c.messages[i], whole.messages[i]) << slice << " " << i;
    }
}

TEST_F(StreamParserTest, MultiByteCharacterCutByAReadWaits)
{
    feed(kChunkedHeader);
    const QByteArray data = QStringLiteral(R"([{"channel":"/c","data":"Café Müller"}])").toUtf8();
    const QByteArray c = chunk(data);
    // In UTF-8 "é" is the bytes C3 A9. The first C3 in the chunk belongs to it, and adding 1 keeps
    // that byte in the first read and leaves A9 for the second.
    const qsizetype mid = c.indexOf("\xc3") + 1;  // between the two bytes of "é"
    feed(c.left(mid));
    EXPECT_TRUE(sink.messages.isEmpty());
    feed(c.mid(mid));
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].value("data").toString(), QStringLiteral("Café Müller"));
}

TEST_F(StreamParserTest, ChunksAreFramedByTheirSizeNotByLineBreaks)
{
    feed(kChunkedHeader);
    // Line breaks between JSON tokens are legal inside a chunk.
    feed(chunk("[{\"channel\":\"/a\"},\r\n{\"channel\":\"/b\"}]") + chunk("{\"channel\":\"/c\"}"));
    // Two chunks give three messages: an array is handed over element by element, a bare object as
    // one message.
    ASSERT_EQ(sink.messages.size(), 3);
    EXPECT_EQ(sink.messages[2].value("channel").toString(), "/c");
}

TEST_F(StreamParserTest, ElevenBytesWaitTwelveAreParsed)
{
    feed(kChunkedHeader);
    // Three bytes of size line, seven of data and two of closing line break. The first eleven hold
    // the whole JSON value and lack just the last line feed.
    const QByteArray twelve = "7\r\n{\"a\":1}\r\n";  // 12 bytes: one chunk
    ASSERT_EQ(twelve.size(), 12);
    feed(twelve.left(11));
    EXPECT_TRUE(logs.contains("too little data: 11"));
    EXPECT_TRUE(sink.messages.isEmpty());
    feed(twelve.mid(11));
    EXPECT_EQ(sink.messages.size(), 1);
}

TEST_F(StreamParserTest, LastChunkEndsTheBodyAndANewReplyFollows)
{
    // All in one read: the chunk of size 0 and its blank line must end the first body, or the
    // second status line would be taken for a size line. The second reply has a Content-Length, so
    // the chunked state must not carry over.
    feed(kChunkedHeader + chunk("{\"channel\":\"/a\"}") + "0\r\n\r\n" + plainReply("{\"channel\":\"/b\"}"));
    ASSERT_EQ(sink.headers.size(), 2);
    ASSERT_EQ(sink.messages.size(), 2);
    EXPECT_FALSE(parser.isChunked());
}

TEST_F(StreamParserTest, GarbageIsSkippedWithoutLosingWhatFollows)
{
    feed(kChunkedHeader);
    const QByteArray good = chunk("{\"channel\":\"/ok\"}");
    const struct {
        const char* name;
        QByteArray garbage;
    } cases[] = {
        {"chunk that is no JSON", chunk("<html>")},
        {"size line that is no number", "xyz\r\n"},
        {"absurd size", "7FFFFFFF\r\n"},
        {"size larger than its data", "3\r\n{\"channel\":\"/bad\"}\r\n"},
        {"JSON that is no object", chunk("42")},
    };
    // The header is fed once, so the cases share one chunked body and each starts where the one
    // before stopped. That is why the buffer has to be empty at the end of each case.
    for (const auto& c : cases) {
        sink.messages.clear();
        feed(c.garbage + good);
        ASSERT_FALSE(sink.messages.isEmpty()) << c.name;
        // Looks at the last message because the garbage may itself yield some; what counts is that
        // the good chunk behind it arrives.
        EXPECT_EQ(sink.messages.last().value("channel").toString(), "/ok") << c.name;
        EXPECT_EQ(parser.bufferedBytes(), 0) << c.name;
    }
}

TEST_F(StreamParserTest, StopFromTheHeaderDropsTheReply)
{
    sink.verdict = StreamParser::Verdict::Stop;
    // Header and body come in one read, so the five body bytes are already buffered when the sink
    // answers Stop and have to be discarded with the reply.
    feed("HTTP/1.1 401 Unauthorized\r\nContent-Length: 5\r\n\r\nnope!");
    EXPECT_EQ(sink.headers.size(), 1);
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(parser.bufferedBytes(), 0);
}

TEST_F(StreamParserTest, ClearingFromInsideADispatchStopsParsing)
{
    sink.onMessage = [&](const Dict&) { parser.clear(); };
    // Both chunks are buffered before the first is dispatched. After the hook has cleared the
    // parser, the loop must not go on with a position or size taken before the call.
    feed(kChunkedHeader + chunk("{\"channel\":\"/a\"}") + chunk("{\"channel\":\"/b\"}"));
    EXPECT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(parser.bufferedBytes(), 0);
}

TEST_F(StreamParserTest, ReplyWithoutLengthIsTakenWhenItReadsOrWhenTheConnectionEnds)
{
    // With neither a length nor chunks the header does not tell where the body ends, so the parser
    // takes it as soon as it reads as complete JSON.
    feed("HTTP/1.1 200 OK\r\n\r\n[{\"channel\":");
    EXPECT_TRUE(sink.messages.isEmpty());
    feed("\"/a\"}]");
    EXPECT_EQ(sink.messages.size(), 1);

    StreamParser p;
    Collector c;
    p.append("HTTP/1.1 200 OK\r\n\r\nnot json at all");
    p.process(c);
    // Stands for the end of the connection, which ends such a body. The reply counts as finished
    // even though it gave no message.
    p.finish(c);
    EXPECT_TRUE(c.messages.isEmpty());
    EXPECT_EQ(c.finished, 1);
    EXPECT_TRUE(logs.contains("no JSON value!"));
}

TEST_F(StreamParserTest, ConnectionEndingInsideAChunkDropsItWithALine)
{
    // Hexadecimal 40 announces 64 bytes, of which 11 arrive before the connection ends.
    feed(kChunkedHeader + "40\r\n{\"channel\":");
    parser.finish(sink);
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(parser.bufferedBytes(), 0);
    EXPECT_EQ(logs.filter("connection ended inside a reply").size(), 1);
}

TEST_F(StreamParserTest, HeaderThatNeverEndsIsDropped)
{
    // The filler alone is as long as the limit, so together with the status line the header
    // exceeds it without a blank line in sight.
    feed("HTTP/1.1 200 OK\r\nX: " + QByteArray(HttpResponseHeader::kMaxHeaderBytes, 'a'));
    EXPECT_EQ(parser.bufferedBytes(), 0);
    EXPECT_TRUE(sink.headers.isEmpty());
}
