// ZVArtists: the list model of the library's artists. Its class side keeps
// the artists master (cached in "ZVCacheArtists") and the digest of the
// first page of artists, through which a changed library is noticed: a new
// digest reloads every master.
#pragma once

#include "ZVBaseList.h"

class ZVArtistsClass final : public ZVListClass {
    Q_OBJECT
public:
    ZVArtistsClass();
    // Records the remembered digest under "ArtistCacheHash", then stores the master.
    bool storeList() override;
    void resetForTests() override;

    const std::optional<QString>& digest() const { return digest_; }
    void setDigest(const QString& digest) { digest_ = digest; }

private:
    std::optional<QString> digest_;
};

class ZVArtists : public ZVBaseList {
    Q_OBJECT
    friend class ZVBaseList;

public:
    static constexpr uint32_t kCacheBit = 1;
    // Every cache but the artists' own.
    static constexpr uint32_t kOtherCaches = 2147483646;

    static ZVArtistsClass& classSide();
    static ZVArtists* artistsMaster();
    static ZVArtists* masterList();
    static void releaseMaster() { classSide().releaseMaster(); }
    static bool storeList() { return classSide().storeList(); }

    // The SHA-1 text digest of the "id" texts of a page's items, concatenated.
    static QString pageDigest(const List& items);

    uint32_t cacheInfo() const override;
    ZVListClass& listClass() const override { return classSide(); }
    // The digest check on the first reply of a request, then the usual digestion.
    void popList(const Dict& data) override;

protected:
    ZVArtists() = default;
    Dict cmdLoadDict() const override;
    void setIncrements(ZVCometdLoader& loader) const override;
    QString loopIdentifier() const override { return QStringLiteral("artists_loop"); }
};
