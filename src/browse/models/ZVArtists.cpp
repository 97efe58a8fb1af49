/*
 * Notices a changed library by hashing the ids on the first page that the artists master gets for
 * a request. popList compares the hash with the one in memory or, when there is none, in the app
 * state; a difference makes the load a full refresh and flushes the other caches before the base
 * digests the page. storeList writes the hash out beside the master.
 */
#include "ZVArtists.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "DictionaryZorvo.h"
#include "StringZorvo.h"
#include "ZVCometdLoader.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"

ZVArtistsClass::ZVArtistsClass() : ZVListClass(QStringLiteral("ZVCacheArtists")) {}

bool ZVArtistsClass::storeList()
{
    if (digest_)
        AppDelegate::shared().addAppState(*digest_, AppStateKey::artistCacheHash);
    return ZVListClass::storeList();
}

void ZVArtistsClass::resetForTests()
{
    ZVListClass::resetForTests();
    digest_.reset();
}

ZVArtistsClass& ZVArtists::classSide()
{
    static auto* side = new ZVArtistsClass();
    return *side;
}

ZVArtists* ZVArtists::masterList() { return static_cast<ZVArtists*>(classSide().masterList()); }

ZVArtists* ZVArtists::artistsMaster()
{
    if (ZVArtists* master = masterList())
        return master;
    return createMaster<ZVArtists>(classSide(), kCacheBit, SortFlag::Artist, 500);
}

uint32_t ZVArtists::cacheInfo() const { return classSide().isMaster(this) ? kCacheBit : 0; }

Dict ZVArtists::cmdLoadDict() const
{
    return Dict{{QStringLiteral("cmd"), List{QStringLiteral("artists")}}, {QStringLiteral("params"), Dict{{QStringLiteral("tags"), QStringLiteral("s")}}}};
}

void ZVArtists::setIncrements(ZVCometdLoader& loader) const { loader.setStartIncrement(100, 500); }

QString ZVArtists::pageDigest(const List& items)
{
    QString ids;
    for (const Value& item : items) {
        // Ids 1, 2 and 3 hash the text "123", so a new order changes the digest as well.
        const Dict d = item.toDict();
        if (!d.isNull())
            ids += textForm(d.value(QStringLiteral("id")));
    }
    return getSHA1Hash(ids);
}

void ZVArtists::popList(const Dict& data)
{
    if (newRequest() && classSide().isMaster(this)) {
        ZVArtistsClass& side = classSide();
        const QString digest = pageDigest(data.value(loopIdentifier()).toList());
        if (!side.digest()) {
            const Value stored = AppDelegate::shared().getAppStateForKey(AppStateKey::artistCacheHash);
            if (stored.isString())
                side.setDigest(*stored.stringPtr());
        }
        // With no digest remembered this is true too.
        if (side.digest() != digest) {
            // The first page changed: the library did. Every list reloads in full.
            setIsRefresh(FullRefresh);
            if (ZVServer* server = ZVServer::currentServer())
                server->flushCache(kOtherCaches);
            side.setDigest(digest);
        }
    }
    // The base comes last because it reads the refresh mode: without FullRefresh an equal count
    // would keep the old items.
    ZVBaseList::popList(data);
}
