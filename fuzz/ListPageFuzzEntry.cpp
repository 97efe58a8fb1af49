// Fuzzing entry of the list models' page digestion: the first byte chooses
// the list (albums, artists, tracks), its sort flags and the refresh mode of
// its first request; every following line is one reply message as the
// loader would hand it on, digested in turn, each sort merged before the
// next page. With a refresh mode the list starts from the items of the first
// message's loop, as from a cache. Whatever the pages say, the list's rows
// and sections must stay within its items.
#include "AppDelegate.h"
#include "Json.h"
#include "Log.h"
#include "Paths.h"
#include "ZVAlbums.h"
#include "ZVArtists.h"
#include "ZVCollation.h"
#include "ZVSortFlags.h"
#include "ZVServer.h"
#include "ZVTrackList.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Lists whose first request can be given a refresh mode, as a reload would.
template <class Base>
class Fuzzed final : public Base {
    friend class ZVBaseList;

public:
    using ZVBaseList::setIsRefresh;
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRows(const ZVBaseList& list)
{
    check(list.count() >= 0);
    for (qsizetype s = 0; s < list.indexes().size(); ++s) {
        const ZVIndexElement& e = list.indexes()[s];
        for (const int row : {0, e.count() - 1, e.count()}) {
            const int r = list.rowForIndexPath(ZVListPath{int(s), row});
            check(r < list.count());
            if (r >= 0)
                check(!list.entryForRow(r).isNull());
        }
    }
    for (int r = 0; r < list.count(); r += 7)
        check(!list.entryForRow(r).isNull());
}

// The items of a message's loop, whichever list it is for.
List heldItems(const QByteArray& page)
{
    const Dict data = Json::read(page).toDict().value(QStringLiteral("data")).toDict();
    for (const char* loop : {"albums_loop", "artists_loop", "titles_loop"}) {
        const List items = data.isNull() ? List::null() : data.value(QString::fromLatin1(loop)).toList();
        if (!items.isNull())
            return items;
    }
    return List::null();
}

template <class L>
void digest(const QList<QByteArray>& pages, int32_t sort, int32_t refresh)
{
    const List held = refresh == 0 || pages.isEmpty() ? List::null() : heldItems(pages.first());
    auto list = ZVBaseList::withCriterion<Fuzzed<L>>(Dict::null(), sort, ZVBaseList::Action(), 100, held);
    list->setIsRefresh(refresh);
    for (const QByteArray& page : pages) {
        const Json::ParseResult parsed = Json::parse(page);
        if (!parsed.ok)
            continue;
        const Dict message = parsed.value.toDict();
        if (!message.isNull())
            list->popCometdList(message);
        QCoreApplication::sendPostedEvents();
        checkRows(*list);
    }
    (void)list->encodeList();
    for (const Value& item : list->theList())
        (void)list->entryForID(item.toDict().value(QStringLiteral("id")));
}

const int32_t kSorts[] = {SortFlag::Album, SortFlag::ArtistYearAlbum, SortFlag::Artist, SortFlag::TrackNumber,
                          SortFlag::AlbumNumberTitle, SortFlag::TextKey, SortFlag::YearAlbum, SortFlag::Unsorted};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_lists";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        auto* a = new QCoreApplication(argc, argv);
        Log::setSink([](const QString&) {});
        static QTemporaryDir home;
        Paths::setRoot(home.path());
        Collation::setLocaleName(QStringLiteral("en"));
        // Sorts run at once on this thread; their results come with the next posted events.
        ZVBaseList::setSortExecutor([](std::function<void()> job) { job(); });
        // A server that opens no stream, owner of every cache: held items stay until a reply says otherwise.
        static std::unique_ptr<ZVServer> server = ZVServer::dummyServer(QStringLiteral("http://127.0.0.1:9/"));
        ZVServer::setCurrentServer(server.get());
        for (const char* file : {"ZVCacheAlbums", "ZVCacheArtists", "Dummy"})
            AppDelegate::shared().addAppState(server->urlIdentity(), QString::fromLatin1(file));
        return a;
    }();
    (void)app;
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    QList<QByteArray> pages = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)).split('\n');
    if (pages.size() > 32)
        pages.resize(32);
    const int32_t sort = kSorts[choice & 7];
    const int32_t refresh = (choice >> 3) % 3;
    switch ((choice >> 5) % 3) {
    case 0:
        digest<ZVAlbums>(pages, sort, refresh);
        break;
    case 1:
        digest<ZVArtists>(pages, sort, refresh);
        break;
    default:
        digest<ZVTrackList>(pages, sort, refresh);
        break;
    }
    return 0;
}
