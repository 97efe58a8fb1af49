// ZVAnalyzedList: a track list that looks at its first page to decide how it
// is shown (its sort flags and what its rows carry) and never reorders what
// the server sent: letter sections "#" and "A" to "Z" by its index key, or,
// in the server's order, numbered chunks. The item browser and the music
// folder lists derive from it.
#pragma once

#include "ZVTrackList.h"

class ZVAnalyzedList : public ZVTrackList {
    Q_OBJECT
    friend class ZVBaseList;

public:
    // The first page is analysed before the base takes it.
    void popList(const Dict& data) override;
    // The first page only: sets the sort flags and the derived class's flags.
    virtual void analyzeList(const Dict& data) = 0;
    // No leading words are skipped when the sections are cut.
    QStringList ignoredarticles() const override { return QStringList(); }
    void indexMake() override;

protected:
    ZVAnalyzedList() = default;
};
