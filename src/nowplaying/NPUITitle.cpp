/*
 * Stacks the track, artist and album labels and speaks them as one text, artist first. The spoken
 * form comes from a static method on plain strings, so a caller without this view gets the same
 * wording.
 */
#include "NPUITitle.h"

#include "AppDelegate.h"
#include "Label.h"
#include "Log.h"

NPUITitle::NPUITitle(const Rect& frame) : View(frame), artist_(new Label()), track_(new Label()), album_(new Label())
{
    const qreal w = frame.width();
    track_->setFrame(Rect(0, 0, w, 20));
    artist_->setFrame(Rect(0, 20, w, 18));
    album_->setFrame(Rect(0, 38, w, 18));
    for (Label* l : {artist_, track_, album_}) {
        l->setAutoresizingMask(FlexibleWidth);
        addSubview(l);
    }
}

QString NPUITitle::spokenTitle(const QString& artist, const QString& track, const QString& album)
{
    // Without an album the linking word is dropped too, so no dangling "from" is spoken.
    if (album.isEmpty())
        return fillTemplate(QStringLiteral("%@. %@"), {artist, track});
    const QString from = AppDelegate::shared().globalDictString(QStringLiteral("FROM"), QStringLiteral("from"));
    return fillTemplate(QStringLiteral("%@. %@ %@ %@"), {artist, track, from, album});
}

QString NPUITitle::accessibilityLabel() const { return spokenTitle(artist_->text(), track_->text(), album_->text()); }
