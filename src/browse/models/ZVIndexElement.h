// ZVIndexElement: one section of a list's table: the position of its first
// item, how many items it holds, and its key or header text (none for a
// letter section, whose title comes from its position).
#pragma once

#include <QString>

class ZVIndexElement {
public:
    ZVIndexElement() = default;
    ZVIndexElement(int first, int count, const QString& key = QString()) : first_(first), count_(count), key_(key) {}
    // The element that stands for a letter without items: {-1, 0, none}.
    static ZVIndexElement empty() { return ZVIndexElement(); }

    int first() const { return first_; }
    void setFirst(int first) { first_ = first; }
    int count() const { return count_; }
    void setCount(int count) { count_ = count; }
    QString key() const { return key_; }
    void setKey(const QString& key) { key_ = key; }

    bool operator==(const ZVIndexElement& o) const { return first_ == o.first_ && count_ == o.count_ && key_ == o.key_; }

private:
    int first_ = -1;
    int count_ = 0;
    QString key_;
};
