/*
 * Collects row and section changes into sets and then answers how the old numbering maps to the
 * new one. Deletions and reloads are held by old places and insertions by new ones; the mapping
 * first closes the gaps left by deletions, then opens gaps for insertions. Row mapping builds on
 * section mapping, and isConsistent uses the sets and the section mapping to check the counts
 * before and after.
 */
#include "TableUpdate.h"

#include <algorithm>

void TableUpdate::deleteRows(const QList<IndexPath>& paths)
{
    // A path without both a section and a row is dropped silently, and the set swallows a path
    // given twice.
    for (const auto& p : paths)
        if (p.length() >= 2)
            deletedRows_.insert(p);
}

void TableUpdate::insertRows(const QList<IndexPath>& paths)
{
    for (const auto& p : paths)
        if (p.length() >= 2)
            insertedRows_.insert(p);
}

void TableUpdate::reloadRows(const QList<IndexPath>& paths)
{
    for (const auto& p : paths)
        if (p.length() >= 2)
            reloadedRows_.insert(p);
}

void TableUpdate::deleteSections(const QList<int>& sections)
{
    for (int s : sections)
        if (s >= 0)
            deletedSections_.insert(s);
}

void TableUpdate::insertSections(const QList<int>& sections)
{
    for (int s : sections)
        if (s >= 0)
            insertedSections_.insert(s);
}

void TableUpdate::reloadSections(const QList<int>& sections)
{
    for (int s : sections)
        if (s >= 0)
            reloadedSections_.insert(s);
}

void TableUpdate::clear() { *this = TableUpdate(); }

bool TableUpdate::isEmpty() const
{
    return deletedRows_.isEmpty() && insertedRows_.isEmpty() && reloadedRows_.isEmpty() && deletedSections_.isEmpty()
           && insertedSections_.isEmpty() && reloadedSections_.isEmpty();
}

int TableUpdate::newSectionForOld(int section) const
{
    if (section < 0 || deletedSections_.contains(section))
        return -1;
    // Deletions below the section pull it up, then insertions at or before its place push it down,
    // smallest first because each insertion index already counts the earlier ones. With section 1
    // deleted and 0 and 2 inserted, old section 2 goes to 1, then 2, then 3.
    int s = section - int(std::count_if(deletedSections_.begin(), deletedSections_.end(), [section](int d) { return d < section; }));
    QList<int> inserted(insertedSections_.begin(), insertedSections_.end());
    std::sort(inserted.begin(), inserted.end());
    for (int i : inserted) {
        if (i <= s)
            ++s;
    }
    return s;
}

IndexPath TableUpdate::newPathForOld(const IndexPath& old) const
{
    if (old.length() < 2)
        return IndexPath();
    const int section = newSectionForOld(old.section());
    if (section < 0 || deletedRows_.contains(old))
        return IndexPath();
    const int r0 = old.row();
    int row = r0 - int(std::count_if(deletedRows_.begin(), deletedRows_.end(),
                                     [&](const IndexPath& d) { return d.section() == old.section() && d.row() < r0; }));
    // Insertions are matched by the new section, since they are given by new places, while the
    // deletions above were matched by the old one. Old row 3 with rows 0 and 1 deleted and row 1
    // inserted goes to 1, then 2.
    QList<int> inserted;
    for (const auto& p : insertedRows_) {
        if (p.section() == section)
            inserted.append(p.row());
    }
    std::sort(inserted.begin(), inserted.end());
    for (int i : inserted) {
        if (i <= row)
            ++row;
    }
    return IndexPath(section, row);
}

bool TableUpdate::isFreshRow(const IndexPath& p) const
{
    return insertedRows_.contains(p) || insertedSections_.contains(p.section());
}

bool TableUpdate::isReloadedRow(const IndexPath& old) const
{
    return reloadedRows_.contains(old) || reloadedSections_.contains(old.section());
}

bool TableUpdate::isDeletedRow(const IndexPath& old) const
{
    return deletedRows_.contains(old) || deletedSections_.contains(old.section());
}

bool TableUpdate::isConsistent(const std::function<int(int)>& oldRows, int oldSections, const std::function<int(int)>& newRows,
                               int newSections) const
{
    for (int s : deletedSections_)
        if (s >= oldSections)
            return false;
    for (int s : reloadedSections_)
        if (s >= oldSections)
            return false;
    // Three old sections with one deleted and two inserted must make four.
    if (oldSections - deletedSections_.size() + insertedSections_.size() != newSections)
        return false;
    // The section is tested first, so that oldRows is asked only about sections below oldSections.
    for (const auto& p : deletedRows_)
        if (p.section() >= oldSections || p.row() >= oldRows(p.section()))
            return false;
    for (const auto& p : reloadedRows_)
        if (p.section() >= oldSections || p.row() >= oldRows(p.section()))
            return false;
    for (int s = 0; s < oldSections; ++s) {
        const int ns = newSectionForOld(s);
        if (ns < 0 || ns >= newSections)
            continue;
        const int deleted = int(std::count_if(deletedRows_.begin(), deletedRows_.end(), [s](const IndexPath& p) { return p.section() == s; }));
        const int inserted = int(std::count_if(insertedRows_.begin(), insertedRows_.end(), [ns](const IndexPath& p) { return p.section() == ns; }));
        if (reloadedSections_.contains(s))
            continue;  // a reloaded section may change its row count
        // Five old rows with two deleted and one inserted must leave four.
        if (oldRows(s) - deleted + inserted != newRows(ns))
            return false;
    }
    for (const auto& p : insertedRows_) {
        if (p.section() >= newSections || p.row() >= newRows(p.section()))
            return false;
    }
    return true;
}
