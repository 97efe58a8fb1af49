// Shared set-up of the list model tests: the double with a generated library
// as the current server (its stream subscribed, the real request road), a
// fresh application state, no cache files, and recorders of list actions and
// list events.
#pragma once

#include "../server/StreamTestSupport.h"

#include "AppDelegate.h"
#include "LibraryDouble.h"
#include "Paths.h"
#include "ZVAlbums.h"
#include "ZVArtists.h"
#include "ZVBaseList.h"
#include "ZVCollation.h"
#include "ZVCometdLoader.h"
#include "ZVJSONRPCRequest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

// What a list's action heard: the state of each call.
class ActionRecorder : public QObject {
public:
    QList<int32_t> states;
    ZVBaseList::Action action()
    {
        return ZVBaseList::Action(this, [this](ZVBaseList* l) { states.append(l ? l->state() : -1); });
    }
    int calls() const { return int(states.size()); }
};

// A screen registered with a list class: the events it heard, in order.
class EventScreen : public QObject, public ListAnnounce {
public:
    QStringList events;
    QList<ZVBaseList*> lists;
    void announceListNew(ZVBaseList* l) override
    {
        events << QStringLiteral("new");
        lists << l;
    }
    void announceListComplete(ZVBaseList* l) override
    {
        events << QStringLiteral("complete");
        lists << l;
    }
};

class ListTest : public LoopbackTest {
protected:
    void SetUp() override
    {
        AppDelegate::install(&app_);
        LoopbackTest::SetUp();
        ZVServer::setRequests(nullptr);  // the real road
        Collation::setLocaleName(QStringLiteral("en"));
        for (const char* name : {"ZVCacheAlbums", "ZVCacheArtists"})
            QFile::remove(Paths::documentPath(QString::fromLatin1(name)));
    }
    void TearDown() override
    {
        ZVAlbums::classSide().resetForTests();
        ZVArtists::classSide().resetForTests();
        ZVListClass::plain().resetForTests();
        ZVBaseList::setSortExecutor({});
        ZVJSONRPCRequest::collect_garbage();
        ZVPlayer::resetForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LoopbackTest::TearDown();
        Collation::setLocaleName(QString());
        AppDelegate::install(nullptr);
    }

    // The double as the current server, its stream subscribed.
    ZVServer* current()
    {
        open();
        ZVServer::setCurrentServer(server_);
        EXPECT_TRUE(reach(ZVNotificationStream::Subscribed));
        // The first server status invalidates every cache of a server not seen before: that is
        // over before a test begins, and the caches count as valid again.
        EXPECT_TRUE(waitFor([&] { return server_->hasSubscription(); }));
        server_->setCacheInfo(0);
        return server_;
    }
    LibraryDouble& library() { return double_.library(); }
    int queries(const QString& command = QStringLiteral("albums")) { return int(library().queries(command).size()); }
    // The list reached the state (and its last sort is merged).
    bool reaches(const ZVBaseList& list, int32_t state, int ms = 10000)
    {
        return waitFor([&] { return list.state() == state && !list.isSorting(); }, ms);
    }
    // Refreshes once the load's last POST has ended: the last page comes on the
    // stream and may be in before it, and a refresh while the loader is busy does nothing.
    void refreshWhenIdle(ZVBaseList& list, int32_t mode)
    {
        ASSERT_TRUE(waitFor([&] { return !list.requestor() || !list.requestor()->busy(); }));
        list.refreshList(mode);
    }
    // Real traffic for a short while: whatever would still come has come.
    static void quietly(int ms = 60) { QTest::qWait(ms); }
    // The server's items of a query, as the double sends them.
    List serverItems(const QString& command, const QString& loop, const QStringList& params)
    {
        List words{command, 0, 100000};
        for (const QString& p : params)
            words.append(p);
        return library().peek(words).toDict().value(loop).toList();
    }
    List serverAlbums() { return serverItems("albums", "albums_loop", {"sort:album", "tags:ljywags"}); }

    AppDelegate app_;
};

// Readable failures.
inline void PrintTo(const ZVIndexElement& e, std::ostream* os) { *os << '{' << e.first() << ", " << e.count() << ", \"" << e.key().toStdString() << "\"}"; }
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }
QT_END_NAMESPACE
