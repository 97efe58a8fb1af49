// ZVArtworkStack: one queued cover request: what to fetch, the key its image
// is cached and announced under, and the row it was asked for.
#pragma once

#include "Value.h"

#include <QHashFunctions>
#include <QString>

// A cover's cache key: an album id or an image address. Keys compare by kind
// as well as by value: the number 42 and the text "42" are different keys.
class ZVCoverKey {
public:
    ZVCoverKey() = default;
    // A number or a text; anything else gives the null key.
    explicit ZVCoverKey(const Value& value);
    static ZVCoverKey address(const QString& address) { return ZVCoverKey(Value(address)); }

    bool isNull() const { return kind_ == Kind::None; }
    bool isNumber() const { return kind_ == Kind::Number; }
    // The key's text form (a number in its text form).
    QString text() const { return text_; }
    // The key as it was given.
    Value value() const { return value_; }

    bool operator==(const ZVCoverKey& other) const { return kind_ == other.kind_ && text_ == other.text_; }
    bool operator!=(const ZVCoverKey& other) const { return !(*this == other); }
    friend size_t qHash(const ZVCoverKey& key, size_t seed = 0) { return qHashMulti(seed, int(key.kind_), key.text_); }

private:
    enum class Kind { None, Number, Text };
    Kind kind_ = Kind::None;
    QString text_;
    Value value_;
};

struct ZVArtworkStack {
    Value artId;            // the album's "artwork_track_id" as the server sent it; null for an address cover
    ZVCoverKey albumId;     // the cache key: the album id looked up, or the image address
    int row = 0;            // the album's position for prefetched covers, 0 for other albums, -1 for addresses
    bool dontScale = false; // address covers: fetch the address as it is, not a resized image

    bool isAlbumCover() const { return !artId.isNull(); }
};
