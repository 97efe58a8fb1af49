// Reading reply headers and building requests by hand.
#include "HttpMessage.h"

#include <gtest/gtest.h>

// Feeds HttpResponseHeader complete, cut and malformed reply blocks, and compares the text
// HttpRequest writes byte for byte. parse answers Incomplete until the blank line that ends the
// header is there, and the same object can then be given the longer data. The fields are read only
// after Complete.
TEST(HttpResponseHeader, ReadsStatusAndFieldsOnceTheBlockIsComplete)
{
    const QByteArray reply = "HTTP/1.1 200 OK\r\nServer: Logitech Media Server (8.3.0 - TRUNK)\r\ncontent-length: 210\r\n"
                             "X-Folded: a\r\n  b\r\n\r\n[{}]";
    HttpResponseHeader h;
    // Leaves out the 4 body bytes, the 4 of the closing line breaks and 2 of the folded line, so
    // no blank line is present.
    EXPECT_EQ(h.parse(reply.constData(), reply.size() - 10), HttpResponseHeader::Result::Incomplete);
    ASSERT_EQ(h.parse(reply.constData(), reply.size()), HttpResponseHeader::Result::Complete);
    EXPECT_EQ(h.statusCode(), 200);
    EXPECT_EQ(h.reasonPhrase(), "OK");
    // The length includes the blank line, so it is also the offset of the body.
    EXPECT_EQ(h.headerLength(), reply.indexOf("[{}]"));
    EXPECT_EQ(h.value("Content-Length"), "210");
    EXPECT_EQ(h.contentLength(), 210);
    // The line break and the two leading spaces of the folded line shrink to a single space.
    EXPECT_EQ(h.value("x-folded"), "a b");
    EXPECT_FALSE(h.isChunked());
    EXPECT_TRUE(h.value("Missing").isNull());
}

TEST(HttpResponseHeader, ChunkedAndOddLengths)
{
    HttpResponseHeader h;
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n";
    ASSERT_EQ(h.parse(chunked.constData(), chunked.size()), HttpResponseHeader::Result::Complete);
    EXPECT_TRUE(h.isChunked());
    EXPECT_FALSE(h.contentLength().has_value());
    const QByteArray odd = "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n";
    // A negative length does not spoil the reply; it only counts as no length given.
    ASSERT_EQ(h.parse(odd.constData(), odd.size()), HttpResponseHeader::Result::Complete);
    EXPECT_FALSE(h.contentLength().has_value());
}

TEST(HttpResponseHeader, RejectsWhatIsNoReply)
{
    for (const QByteArray& bad : {QByteArray("HTTP/1.1 abc OK\r\n\r\n"), QByteArray("GARBAGE\r\n\r\n"),
                                  QByteArray("HTTP/1.1 200 OK\r\nno colon here\r\n\r\n")}) {
        HttpResponseHeader h;
        EXPECT_EQ(h.parse(bad.constData(), bad.size()), HttpResponseHeader::Result::Invalid) << bad.constData();
    }
    // 20 bytes over the limit and without an end: Invalid instead of Incomplete, so a caller does
    // not go on collecting forever.
    const QByteArray endless = "HTTP/1.1 200 OK\r\nX: " + QByteArray(HttpResponseHeader::kMaxHeaderBytes, 'a');
    HttpResponseHeader h;
    EXPECT_EQ(h.parse(endless.constData(), endless.size()), HttpResponseHeader::Result::Invalid);
}

TEST(HttpRequest, WritesFieldsInOrderWithoutLineBreaksFromValues)
{
    HttpRequest r("POST", "/cometd");
    r.setHeader("Content-Type", "text/json");
    r.setHeader("Host", "h:9000");
    r.setHeader("content-type", "application/json");  // replaced in place
    // CR and LF each become a space, so the value stays on one line and adds no field.
    r.setHeader("X-Evil", "a\r\nInjected: yes");
    r.setBasicAuthorization("user", "pä:ss");
    r.setBody("[]");
    // No Content-Length appears although there is a body: serialize writes just the fields that
    // were set.
    EXPECT_EQ(r.serialize(), "POST /cometd HTTP/1.1\r\nContent-Type: application/json\r\nHost: h:9000\r\n"
                             "X-Evil: a  Injected: yes\r\nAuthorization: Basic " +
                                 QStringLiteral("user:pä:ss").toUtf8().toBase64() + "\r\n\r\n[]");
}
