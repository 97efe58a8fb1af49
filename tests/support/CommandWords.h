// How the doubles read the words of a command: its "key:value" parameters and
// its numbers (start, count).
#pragma once

#include "Value.h"

#include <QHash>
#include <QString>

namespace CommandWords {
// The "key:value" words from that position on, by key (a later word wins).
inline QHash<QString, QString> paramsOf(const List& words, int from)
{
    QHash<QString, QString> params;
    for (int i = from; i < words.size(); ++i) {
        const QString w = words.at(i).toString();
        const qsizetype colon = w.indexOf(u':');
        if (colon > 0)
            params.insert(w.left(colon), w.mid(colon + 1));
    }
    return params;
}

// The word at that position as a number; the fallback when there is none.
inline int numberAt(const List& words, int at, int fallback)
{
    const Value v = words.at(at);
    return v.isNull() ? fallback : int(v.toInt(fallback));
}
}
