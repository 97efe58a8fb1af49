/*
 * Turns an item count, a list of items or a list of letter positions into index elements, each a
 * start and a length over neighbouring positions. Nothing here sorts: items are walked in the
 * order given, so a list must already be in key order for its letters or runs to come out whole.
 * On the letter path an item's key text is cut to its first word, LetterFinder turns that into a
 * position, and sections close as positions rise. Runs are found over the items first, and the
 * letters are then laid over the finished runs.
 */
#include "ZVSections.h"

#include "ZVCollation.h"
#include "ZVListText.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

namespace {
constexpr int kZ = 26;

// The first character's letter with case and accents set aside ("é" gives "E").
QChar baseLetter(const QString& word)
{
    if (word.isEmpty())
        return QChar();
    // Looks at one UTF-16 unit only, so a word that opens with a surrogate pair never counts as
    // beginning with a letter.
    const QChar first = word.front();
    const QString decomposed = QString(first).normalized(QString::NormalizationForm_D);
    return decomposed.isEmpty() ? first.toUpper() : decomposed.front().toUpper();
}

bool beginsWithTitle(const QString& word)
{
    const QChar letter = baseLetter(word);
    return letter == u'#' || (letter >= u'A' && letter <= u'Z');
}

int compareBytes(const QByteArray& a, const QByteArray& b)
{
    const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    if (c != 0)
        return c;
    // With equal leading bytes the shorter key comes first, so "ab" is below "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The collation keys of "A" to "Z", per language and options, on each thread.
const std::vector<QByteArray>& letterKeys(uint32_t options)
{
    thread_local std::map<std::pair<QString, uint32_t>, std::vector<QByteArray>> keys;
    // The language is part of the map key, so a change of language fills a new slot instead of
    // reusing keys of the old one. A returned reference survives later growth, since std::map does
    // not move its elements.
    auto& slot = keys[{Collation::localeName(), options}];
    if (slot.empty()) {
        const QStringList& titles = Sections::alphabeticTitles();
        // Starts at 1 to leave out "#". With "A" at index 0, the number of keys a word reaches is
        // also its index in alphabeticTitles().
        for (qsizetype t = 1; t < titles.size(); ++t)
            slot.push_back(Collation::sortKey(titles[t], options));
    }
    return slot;
}
}

namespace Sections {

const QStringList& alphabeticTitles()
{
    static const QStringList titles = [] {
        QStringList t{QStringLiteral("#")};
        for (char c = 'A'; c <= 'Z'; ++c)
            t.append(QString(QChar::fromLatin1(c)));
        return t;
    }();
    return titles;
}

namespace {
void chunks(int itemCount, QList<ZVIndexElement>& sections, QStringList& titles, const std::function<QString(int start)>& title)
{
    // Cleared before the count is checked, so an empty list leaves no sections of an earlier call
    // behind.
    sections.clear();
    titles.clear();
    if (itemCount <= 0)
        return;
    // 1000 items still get chunks of 25, 1001 get 50. For 60 items the elements are (0, 25), (25,
    // 25) and (50, 10).
    const int chunk = itemCount > 1000 ? 50 : 25;
    for (int s = 0; s < itemCount; s += chunk) {
        titles.append(title(s));
        sections.append(ZVIndexElement(s, std::min(chunk, itemCount - s), QString::number(s)));
    }
}
}

void numbered(int itemCount, QList<ZVIndexElement>& sections, QStringList& titles)
{
    chunks(itemCount, sections, titles, [](int s) { return s % 100 == 0 ? QString::number(s / 100) : QStringLiteral(" ."); });
}

void chunked(int itemCount, QList<ZVIndexElement>& sections, QStringList& titles)
{
    chunks(itemCount, sections, titles, [](int) { return QStringLiteral("."); });
}

QString sectionText(const Value& item, const QString& key)
{
    const QString* s = sectionTextOf(item.toDict(), key);
    return s ? *s : QString();
}

const QString* sectionTextOf(const Dict& item, const QString& key)
{
    const Value* v = item.isNull() ? nullptr : item.find(key);
    return v ? v->stringPtr() : nullptr;
}

int letterPosition(const QString& keyText, const QStringList& articles, uint32_t options)
{
    return LetterFinder(articles, options).letterOf(keyText);
}

// The literal tie-break never puts a word below a capital letter it equals:
// letters compare without it.
LetterFinder::LetterFinder(const QStringList& articles, uint32_t options)
    : articles_(articles), options_(options & ~uint32_t(Collation::ForcedOrdering)), titles_(letterKeys(options_))
{
}

int LetterFinder::letterOf(QStringView keyText)
{
    const QStringView word = ListText::firstWordNotArticle(keyText, articles_);
    const auto known = known_.find(word);
    if (known != known_.end())
        return known->second;
    const int letter = collate(word);
    // The view points into the caller's text, so the map stores a copy of the word. A result of -1
    // is remembered too.
    known_.emplace(word.toString(), letter);
    return letter;
}

int LetterFinder::collate(QStringView word) const
{
    const QString text = word.toString();
    // Without this test a word in another script could collate past "Z" and close all the sections
    // before it.
    if (text.isEmpty() || !beginsWithTitle(text))
        return -1;
    // Not less than a title under the options: its collation key is not below the title's.
    const QByteArray key = Collation::sortKey(text, options_);
    // Counts the titles whose key is not above the word's. "Cher" reaches "A", "B" and "C" and
    // gives 3; the bare word "C" equals its title and gives 3 as well.
    return int(std::upper_bound(titles_.begin(), titles_.end(), key, [](const QByteArray& a, const QByteArray& b) { return compareBytes(a, b) < 0; }) -
               titles_.begin());
}

QList<ZVIndexElement> alphabetic(const List& items, const QString& key, const QStringList& articles, uint32_t options)
{
    LetterFinder finder(articles, options);
    std::vector<int> letters;
    letters.reserve(size_t(items.size()));
    for (const Value& item : items) {
        const QString* text = sectionTextOf(item.toDict(), key);
        letters.push_back(finder.letterOf(text ? QStringView(*text) : QStringView()));
    }
    return alphabetic(letters);
}

// Positions 1 and 3 ("Abba", "Cher") give four elements: empty for "#", (0, 1) for "A", empty for
// "B" and (1, 1) for "C". A position lower than the open letter does not go back; that item stays
// in the open section. No items at all still give one element of length 0.
QList<ZVIndexElement> alphabetic(const std::vector<int>& letters)
{
    QList<ZVIndexElement> out;
    const int n = int(letters.size());
    int next = 1;  // the title to reach: "A"
    int run = 0;   // items in the open section
    // Every item is examined, the first one too: "Abba" first belongs under "A".
    for (int p = 0; p < n; ++p) {
        const int letter = letters[size_t(p)];
        if (letter < 0) {
            ++run;
            continue;
        }
        while (next <= letter) {
            if (run > 0) {
                out.append(ZVIndexElement(p - run, run));
                run = 0;
            } else {
                out.append(ZVIndexElement::empty());
            }
            // "Y" has just been closed, so "Z" takes all that remains, whatever its letters. The
            // result then has 27 elements, one per title.
            if (next == kZ) {
                out.append(ZVIndexElement(p, n - p));
                return out;
            }
            ++next;
        }
        ++run;
    }
    out.append(ZVIndexElement(n - run, run));
    return out;
}

Runs runs(const List& items, const QString& key, const QStringList& articles, uint32_t options)
{
    Runs r;
    const int n = items.size();
    if (n == 0)
        return r;
    int first = 0;
    QString runText = ListText::stripArticles(sectionText(items.at(0), key), articles);
    // Reads first through its capture, so it has to be called before first moves on to the next
    // run. The section key is the text with its article still in place.
    const auto close = [&](int end) {
        r.titles.append(QStringLiteral(" ."));
        r.sections.append(ZVIndexElement(first, end - first, sectionText(items.at(first), key)));
    };
    for (int p = 1; p < n; ++p) {
        QString text = ListText::stripArticles(sectionText(items.at(p), key), articles);
        // Only neighbours are joined: a key that returns after a different one starts a second
        // run. Items without a text count as "" and join each other.
        if (text.compare(runText, Qt::CaseInsensitive) == 0)
            continue;
        close(p);
        first = p;
        runText = std::move(text);
    }
    // The loop closes a run only when the next one begins, so the last is closed here.
    close(n);

    const int sections = int(r.sections.size());
    if (sections <= 9)
        return r;
    const QStringList& titles = alphabeticTitles();
    int next = 1;
    int letterFirst = 0;
    int letterCount = 0;
    for (int i = 0; i < sections; ++i) {
        const QString word = ListText::firstWordNotArticle(r.sections[i].key(), articles);
        // From here positions count sections, not items: (4, 3) means sections 4 to 6. next cannot
        // run past the titles, because reaching "Z" returns.
        while (Collation::compare(word, titles[next], options) >= 0) {
            r.meta.append(letterCount > 0 ? ZVIndexElement(letterFirst, letterCount) : ZVIndexElement::empty());
            letterFirst = i;
            letterCount = 0;
            if (next == kZ) {
                r.meta.append(ZVIndexElement(i, sections - i));
                return r;
            }
            ++next;
        }
        ++letterCount;
    }
    r.meta.append(ZVIndexElement(letterFirst, letterCount));
    return r;
}

}
