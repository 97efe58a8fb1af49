/*
 * Sorts header views into two process-wide tables, in use and free, each keyed by identifier. A
 * new view enters the first table, the reuse pass moves it to the second, and dequeuing moves it
 * back. The destructor strikes it from both, so neither table is left with a dangling pointer.
 */
#include "TVHeaderCell.h"

#include <QHash>

namespace {
struct Pool {
    QHash<QString, QList<TVHeaderCell*>> used;
    QHash<QString, QList<TVHeaderCell*>> free;
};

Pool& pool()
{
    static Pool p;
    return p;
}

// Gives the identifier's list, adding an empty one at first use. The reference points into the
// hash, so it holds only until another identifier is inserted into the same table.
QList<TVHeaderCell*>& setOf(QHash<QString, QList<TVHeaderCell*>>& sets, const QString& identifier)
{
    auto it = sets.find(identifier);
    if (it == sets.end()) {
        it = sets.insert(identifier, {});
        it->reserve(10);
    }
    return *it;
}
}

TVHeaderCell::TVHeaderCell(const Rect& frame, const QString& reuseIdentifier) : View(frame), identifier_(reuseIdentifier)
{
    setOf(pool().used, identifier_).append(this);
}

TVHeaderCell::~TVHeaderCell()
{
    setOf(pool().used, identifier_).removeAll(this);
    setOf(pool().free, identifier_).removeAll(this);
}

TVHeaderCell* TVHeaderCell::dequeueReusableCellWithIdentifier(const QString& identifier)
{
    QList<TVHeaderCell*>& free = setOf(pool().free, identifier);
    if (free.isEmpty())
        return nullptr;
    TVHeaderCell* cell = free.takeLast();
    setOf(pool().used, identifier).append(cell);
    return cell;
}

TVHeaderCell* TVHeaderCell::findHeaderWithCellIdentifier(const QString& identifier, int tag)
{
    for (TVHeaderCell* cell : setOf(pool().used, identifier)) {
        if (cell->tag() == tag)
            return cell;
    }
    return nullptr;
}

QList<TVHeaderCell*> TVHeaderCell::usedHeadersForCellIdentifier(const QString& identifier) { return setOf(pool().used, identifier); }

void TVHeaderCell::reuseCellsWithIdentifier(const QString& identifier, View*)
{
    // A copy: a delegate may make or destroy headers while it is told.
    const QList<TVHeaderCell*> inUse = setOf(pool().used, identifier);
    for (TVHeaderCell* cell : inUse) {
        // An earlier delegate call may have destroyed this cell, so its pointer is looked up
        // before anything is read through it.
        if (!setOf(pool().used, identifier).contains(cell) || cell->superview())
            continue;
        if (TVHeaderCellDelegate* delegate = cell->delegate())
            delegate->cellWillBeReused(cell, identifier);
        // The delegate may also have destroyed this very cell; once it is no longer listed, it is
        // not touched again.
        if (!setOf(pool().used, identifier).removeOne(cell))
            continue;
        cell->setDelegate(nullptr);
        setOf(pool().free, identifier).append(cell);
    }
}
