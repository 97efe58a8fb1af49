// IndexPath: the address of a row (section, row), or a longer path of
// indexes (a player-management row: [block, kind] or [block, kind, player]).
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <initializer_list>
#include <ostream>

class IndexPath {
public:
    IndexPath() = default;  // no path: isValid() is false
    IndexPath(int section, int row) : indexes_{section, row} {}
    IndexPath(std::initializer_list<int> indexes) : indexes_(indexes) {}
    explicit IndexPath(const QList<int>& indexes) : indexes_(indexes) {}
    static IndexPath indexPathForRow(int row, int section) { return IndexPath(section, row); }

    bool isValid() const { return !indexes_.isEmpty(); }
    int length() const { return int(indexes_.size()); }
    int indexAtPosition(int position) const { return position >= 0 && position < indexes_.size() ? indexes_[position] : -1; }
    int section() const { return indexAtPosition(0); }
    int row() const { return indexAtPosition(1); }
    const QList<int>& indexes() const { return indexes_; }
    // As a list of indexes (the player-management rows read them so).
    int size() const { return length(); }
    bool isEmpty() const { return indexes_.isEmpty(); }
    int operator[](int position) const { return indexes_.at(position); }

    IndexPath indexPathByAddingIndex(int index) const;
    IndexPath indexPathByRemovingLastIndex() const;

    // Index by index; a shorter path that is a prefix sorts first.
    int compare(const IndexPath& other) const;
    bool operator==(const IndexPath& other) const { return indexes_ == other.indexes_; }
    bool operator!=(const IndexPath& other) const { return !(*this == other); }
    bool operator<(const IndexPath& other) const { return compare(other) < 0; }
    bool operator>(const IndexPath& other) const { return compare(other) > 0; }
    bool operator<=(const IndexPath& other) const { return compare(other) <= 0; }

    QString toString() const;  // "[0, 3]"

private:
    QList<int> indexes_;
};

size_t qHash(const IndexPath& path, size_t seed = 0);
inline void PrintTo(const IndexPath& path, std::ostream* os) { *os << path.toString().toStdString(); }
