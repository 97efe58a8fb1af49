// NPUITitle: the artist, track and album labels as one spoken element.
#pragma once

#include "View.h"

class Label;

class NPUITitle : public View {
    Q_OBJECT
public:
    explicit NPUITitle(const Rect& frame = Rect());

    Label* artist() const { return artist_; }
    Label* track() const { return track_; }
    Label* album() const { return album_; }

    bool isAccessibilityElement() const override { return true; }
    quint32 accessibilityTraits() const override { return TraitNone; }
    // "artist. track from album", or "artist. track" without an album.
    QString accessibilityLabel() const override;
    // The same spoken form from loose texts.
    static QString spokenTitle(const QString& artist, const QString& track, const QString& album);

private:
    Label* artist_;
    Label* track_;
    Label* album_;
};
