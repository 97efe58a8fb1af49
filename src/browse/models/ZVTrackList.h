// ZVTrackList: the list of track-like items (the "titles" query), whose
// sections are runs of equal key with an alphabetic meta index over them.
// The menus, playlist tracks, search, item browser and music folder lists
// derive from it.
#pragma once

#include "ZVBaseList.h"

class ZVTrackList : public ZVBaseList {
    Q_OBJECT
    friend class ZVBaseList;

public:
    QStringList indexArray() const override { return trackIndexArray(); }
    std::optional<QList<ZVIndexElement>> metaIndex() const override;
    void indexMake() override;

protected:
    ZVTrackList();
    Dict cmdLoadDict() const override;
    void setIncrements(ZVCometdLoader& loader) const override;
    QString loopIdentifier() const override { return QStringLiteral("titles_loop"); }

private:
    QList<ZVIndexElement> metaIndex_;
};
