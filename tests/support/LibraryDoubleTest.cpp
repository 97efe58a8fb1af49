// The double's generated library, where a fault in it would mislead the list
// tests: pages by start and count with "count" in every reply, the captured
// server's value types, the same library for the same seed, and covers that
// decode at the size asked for (or not at all, when told so).
#include "ServerDouble.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class LibraryDoubleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(double_.start()); }
    Dict query(std::initializer_list<Value> words) { return double_.library().answer(List(words)).toDict(); }
    // The bytes of a GET on the double.
    QByteArray get(const QString& path)
    {
        QNetworkReply* reply = manager_.get(QNetworkRequest(QUrl("http://" + double_.address() + path)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 5000));
        const QByteArray bytes = reply->readAll();
        reply->deleteLater();
        return bytes;
    }
    ServerDouble double_;
    QNetworkAccessManager manager_;
};
}

TEST_F(LibraryDoubleTest, PagesComeByStartAndCountWithTheTotalEveryTime)
{
    double_.library().generate(250, 3);
    const Dict first = query({"albums", "0", 100, "tags:ljywags"});
    EXPECT_EQ(first.value("count"), Value(250));
    EXPECT_EQ(first.value("albums_loop").toList().size(), 100);
    const Dict last = query({"albums", 200, 100, "tags:ljywags"});
    EXPECT_EQ(last.value("albums_loop").toList().size(), 50);
    // Past the end: the count alone, as the server sends it.
    const Dict past = query({"albums", 300, 100, "tags:l"});
    EXPECT_EQ(past.keys(), QStringList{"count"});
    EXPECT_TRUE(double_.library().answer(List{"players", 0, 10}).isNull());  // not the library's

    const Dict album = first.value("albums_loop").toList().at(0).toDict();
    EXPECT_TRUE(album.value("id").isInt());
    EXPECT_TRUE(album.value("year").isInt());
    EXPECT_TRUE(album.value("compilation").isInt());
    EXPECT_TRUE(album.value("album").isString());
    const Dict track = query({"titles", 0, 1, "tags:alted"}).value("titles_loop").toList().at(0).toDict();
    EXPECT_TRUE(track.value("id").isInt());
    EXPECT_TRUE(track.value("tracknum").isString());
    EXPECT_TRUE(track.value("album_id").isString());
}

TEST_F(LibraryDoubleTest, TheSameSeedMakesTheSameLibrary)
{
    double_.library().generate(120, 9);
    const Value a = query({"albums", 0, 200, "tags:ljywags"});
    double_.library().generate(120, 9);
    EXPECT_EQ(query({"albums", 0, 200, "tags:ljywags"}), a);
    double_.library().generate(120, 10);
    EXPECT_NE(query({"albums", 0, 200, "tags:ljywags"}), a);
}

TEST_F(LibraryDoubleTest, CoversDecodeAtTheSizeAskedForUnlessDamaged)
{
    double_.library().generate(40, 2);
    QString artwork;
    for (const LibraryDouble::Album& a : double_.library().albums()) {
        if (!a.artwork.isEmpty()) {
            artwork = a.artwork;
            break;
        }
    }
    ASSERT_FALSE(artwork.isEmpty());
    const QImage cover = QImage::fromData(get("/music/" + artwork + "/cover_75x60_f"));
    EXPECT_EQ(cover.size(), QSize(75, 60));
    double_.library().setCoverFault(artwork, LibraryDouble::CoverFault::NotAnImage);
    EXPECT_TRUE(QImage::fromData(get("/music/" + artwork + "/cover_75x60_f")).isNull());
    double_.library().setCoverFault(artwork, LibraryDouble::CoverFault::Empty);
    EXPECT_TRUE(get("/music/" + artwork + "/cover_75x60_f").isEmpty());
}
