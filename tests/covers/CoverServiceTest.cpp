// The cover service's answers and queue: placeholders at once, newest
// requests first, deep requests moved to the front, what is never queued,
// and covers of tracks found through their albums.
#include "CoverTestSupport.h"

namespace {
QStringList queuedKeys(const ZVCoverQueue& queue)
{
    QStringList keys;
    for (int i = 0; i < queue.size(); ++i)
        keys.append(queue.at(i).albumId.text());
    return keys;
}
}

TEST_F(CoverTest, ALookupAnswersAPlaceholderAndQueuesNewestFirst)
{
    makeMaster(10);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(covers().getArtworkWithID(Value(i)), covers().coverImage());
    EXPECT_FALSE(covers().coverImage().isNull());
    EXPECT_EQ(queuedKeys(covers().queue()), QStringList({"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}));
    EXPECT_EQ(covers().queue().at(0).artId, Value("art10"));
    EXPECT_EQ(covers().queue().at(0).row, 0);

    covers().getArtworkWithID(Value(6));  // at position 4: stays
    EXPECT_EQ(queuedKeys(covers().queue()).first(), "10");
    covers().getArtworkWithID(Value(5));  // at position 5: to the front
    EXPECT_EQ(queuedKeys(covers().queue()), QStringList({"5", "10", "9", "8", "7", "6", "4", "3", "2", "1"}));
    EXPECT_TRUE(coverRequests().isEmpty());  // a server with a library of its own has no loaders before the prefetch
}

TEST_F(CoverTest, NothingIsQueuedForAlbumsWithoutArtworkOrUnknown)
{
    master_ = List{album(Value(1), Value()), album(Value(2), Value("art2"))};
    covers().getArtworkWithID(Value(1));
    covers().getArtworkWithID(Value(3));
    covers().getArtworkWithID(Value("2"));  // a search one by one compares kind as well
    EXPECT_EQ(covers().queue().size(), 0);
    covers().getArtworkWithID(Value(2));
    EXPECT_EQ(covers().queue().size(), 1);
}

TEST_F(CoverTest, PlaceholdersByKind)
{
    const QString address = QStringLiteral("http://radio.example/logo.png");
    EXPECT_EQ(covers().getArtworkWithIDorURL(Value(address), true, true, true), covers().radioImage());
    EXPECT_EQ(covers().getArtworkWithIDorURL(Value(address + "?big"), true, true, false), covers().bigImage());
    EXPECT_TRUE(covers().getArtworkWithIDorURL(Value(address + "?none"), true, false, true).isNull());
    EXPECT_NE(covers().radioImage(), covers().bigImage());
    ASSERT_EQ(covers().queue().size(), 3);
    EXPECT_EQ(covers().queue().at(1).row, -1);
    EXPECT_TRUE(covers().queue().at(1).dontScale);
    EXPECT_FALSE(covers().queue().at(1).isAlbumCover());
}

TEST_F(CoverTest, ATrackCoverIsFoundThroughItsAlbum)
{
    makeMaster(5);
    double_.jsonrpc().setResult("songinfo", Dict{{"count", 2}, {"songinfo_loop", List{Dict{{"id", 77}}, Dict{{"album_id", 5}}}}});
    EXPECT_EQ(covers().getArtworkWithTrackID(Value(77)), covers().coverImage());
    ASSERT_TRUE(waitFor([&] { return !listener_.tracks.isEmpty(); }));
    const QList<JsonRpcDouble::Command> asked = double_.jsonrpc().commands("songinfo");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].words, (List{"songinfo", 0, 100, "track_id:77", "tags:e"}));
    EXPECT_EQ(listener_.tracks[0].trackId, "77");
    EXPECT_EQ(listener_.tracks[0].albumId, "5");
    EXPECT_EQ(covers().getAlbum4Track(Value("77")), "5");

    // Known now: no second question.
    covers().getArtworkWithTrackID(Value("77"));
    EXPECT_EQ(double_.jsonrpc().commands("songinfo").size(), 1);
}

TEST_F(CoverTest, ASongInfoWithoutItsLoopChangesNothing)
{
    for (const Value& result : {Value(Dict{{"songinfo_loop", "nope"}}), Value(Dict{{"songinfo_loop", List{Dict{{"id", 8}}}}})})
        covers().popTrackInfo(result);
    EXPECT_TRUE(listener_.tracks.isEmpty());
    EXPECT_TRUE(covers().getAlbum4Track(Value(8)).isEmpty());
}
