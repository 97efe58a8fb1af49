// ZVSearch: the results of one library search, artists, albums, genres and
// tracks, one section per category in that order ("contributor", "album",
// "genre", "track"; a category the reply lacks has the section {-1, 0}).
// A short search asks for 8 results per category; a submitted one for 50,
// and then for up to 100 tracks by title, which replace the track section.
// It sorts on the calling thread, keeps no cache, has no master and is
// never a running task. Failed replies are ignored.
#pragma once

#include "ZVTrackList.h"

#include <memory>

class ZVSearch : public ZVTrackList {
    Q_OBJECT
    friend class ZVBaseList;

public:
    static constexpr int kCategories = 4;
    static constexpr int kTrackSection = 3;
    static constexpr int kShortPage = 8;
    static constexpr int kLongPage = 50;
    static constexpr int kFollowUpPage = 100;
    static constexpr double kFollowUpDelay = 0.1;

    static std::unique_ptr<ZVSearch> withTarget(Action action);
    // "contributor", "album", "genre", "track"; empty out of range.
    static QString searchCategory(int index);

    // all: the submitted search, with bigger pages and the follow-up track query.
    void startLoading(const QString& term, bool all);
    void cancelLoading();
    void clearList(bool recordOwner) override;

    void popList(const Dict& data) override;
    void popError(const QString&) override {}
    // Row 0 of a section is its special row when the offset flag is set.
    int rowForIndexPath(const ZVListPath& path, bool offset = false) const override;
    void indexMake() override {}

    bool longlist() const { return longlist_; }
    QString sCriterion() const { return sCriterion_; }
    void setSCriterion(const QString& term) { sCriterion_ = term; }

protected:
    ZVSearch() = default;
    Dict cmdLoadDict() const override;
    QString loopIdentifier() const override { return QStringLiteral("%@s_loop"); }

private:
    void takeSearchReply(const Dict& data);
    void takeTracksReply(const Dict& data);
    // Album results take the artist and year the albums master knows for them.
    static void completeAlbums(const List& albums);
    int32_t resultSort() const;
    void startFollowUp();

    bool longlist_ = false;
    QString sCriterion_;
};
