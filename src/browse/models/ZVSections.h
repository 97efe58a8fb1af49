// ZVSections: the ways a list cuts its items into table sections: one
// section for a short list, numbered chunks, letter sections "#" and "A" to
// "Z", and runs of equal key with an alphabetic meta index over them.
#pragma once

#include "Value.h"
#include "ZVIndexElement.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QByteArray>
#include <QStringView>

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace Sections {
// "#", "A" ... "Z".
const QStringList& alphabeticTitles();

// Chunks of 25 items (50 above 1000), titled "%d" of start/100 at each
// hundred and " ." between; each section's key is its start.
void numbered(int itemCount, QList<ZVIndexElement>& sections, QStringList& titles);

// Chunks of 25 items (50 above 1000) for lists kept in the server's order:
// each section's key is its start, and each adds the index title ".".
void chunked(int itemCount, QList<ZVIndexElement>& sections, QStringList& titles);

// Letter sections by the first word of each item's key that is not an
// article, compared with the titles under the options. A word that does not
// begin with a letter (accents and case aside) or "#" joins the open section.
// As many sections as titles reached; letters without items get the empty element.
QList<ZVIndexElement> alphabetic(const List& items, const QString& key, const QStringList& articles, uint32_t options);
// The same from each item's letter position.
QList<ZVIndexElement> alphabetic(const std::vector<int>& letters);
// An item's letter position: -1 when its word joins the open section, else
// how many of the titles "A" to "Z" the word is not less than.
int letterPosition(const QString& keyText, const QStringList& articles, uint32_t options);

// Letter positions under one set of articles and options (and the language
// of the moment): each first word is collated once, however many items share it.
class LetterFinder {
public:
    LetterFinder(const QStringList& articles, uint32_t options);
    int letterOf(QStringView keyText);

private:
    struct WordHash {
        using is_transparent = void;
        size_t operator()(QStringView word) const { return qHash(word); }
    };
    struct WordEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };
    int collate(QStringView word) const;

    QStringList articles_;
    uint32_t options_;
    std::vector<QByteArray> titles_;  // the collation keys of "A" to "Z"
    std::unordered_map<QString, int, WordHash, WordEqual> known_;
};
// The key text sections read: the value when it is a text, else "".
QString sectionText(const Value& item, const QString& key);
// The same without a copy: the item's own text, or none.
const QString* sectionTextOf(const Dict& item, const QString& key);

struct Runs {
    QList<ZVIndexElement> sections;  // one per run, keyed by the run's first key text
    QStringList titles;              // " ." per section
    QList<ZVIndexElement> meta;      // letters over sections, only above 9 sections
};
// Runs of items whose key (articles stripped) is the same, ignoring case.
Runs runs(const List& items, const QString& key, const QStringList& articles, uint32_t options);
}
