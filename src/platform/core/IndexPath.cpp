/*
 * Derives longer or shorter paths as copies, leaving the original untouched, and orders, prints
 * and hashes paths by their indexes.
 */
#include "IndexPath.h"

#include <QStringList>

IndexPath IndexPath::indexPathByAddingIndex(int index) const
{
    IndexPath p = *this;
    p.indexes_.append(index);
    return p;
}

IndexPath IndexPath::indexPathByRemovingLastIndex() const
{
    IndexPath p = *this;
    // Removing from an empty path gives an empty path, not an error.
    if (!p.indexes_.isEmpty())
        p.indexes_.removeLast();
    return p;
}

int IndexPath::compare(const IndexPath& other) const
{
    const qsizetype n = std::min(indexes_.size(), other.indexes_.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (indexes_[i] != other.indexes_[i])
            return indexes_[i] < other.indexes_[i] ? -1 : 1;
    }
    // All shared positions match, so length decides: [0, 3] against [0, 3, 1] gives -1.
    if (indexes_.size() == other.indexes_.size())
        return 0;
    return indexes_.size() < other.indexes_.size() ? -1 : 1;
}

QString IndexPath::toString() const
{
    QStringList parts;
    for (int i : indexes_)
        parts.append(QString::number(i));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

size_t qHash(const IndexPath& path, size_t seed) { return qHashRange(path.indexes().begin(), path.indexes().end(), seed); }
