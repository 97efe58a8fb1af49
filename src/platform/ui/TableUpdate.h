// TableUpdate: a batch of row and section changes (deletions and reloads by
// their old places, insertions by their new ones) and where each old row
// ends up once they are applied.
#pragma once

#include "IndexPath.h"

#include <QList>
#include <QSet>

#include <functional>

class TableUpdate {
public:
    void deleteRows(const QList<IndexPath>& paths);
    void insertRows(const QList<IndexPath>& paths);
    void reloadRows(const QList<IndexPath>& paths);
    void deleteSections(const QList<int>& sections);
    void insertSections(const QList<int>& sections);
    void reloadSections(const QList<int>& sections);
    void clear();
    bool isEmpty() const;

    // The new place of an old row; none when it is deleted (with its section or alone).
    IndexPath newPathForOld(const IndexPath& old) const;
    int newSectionForOld(int section) const;  // -1 when deleted
    // Rows that are new (inserted, or in a new or reloaded section) or reloaded, by their new places.
    bool isFreshRow(const IndexPath& newPath) const;
    bool isReloadedRow(const IndexPath& old) const;
    bool isDeletedRow(const IndexPath& old) const;
    bool isSectionReloaded(int oldSection) const { return reloadedSections_.contains(oldSection); }

    // Whether the new row counts agree with the old ones and the changes.
    bool isConsistent(const std::function<int(int)>& oldRows, int oldSections, const std::function<int(int)>& newRows,
                      int newSections) const;

private:
    QSet<IndexPath> deletedRows_;
    QSet<IndexPath> insertedRows_;
    QSet<IndexPath> reloadedRows_;
    QSet<int> deletedSections_;
    QSet<int> insertedSections_;
    QSet<int> reloadedSections_;
};
