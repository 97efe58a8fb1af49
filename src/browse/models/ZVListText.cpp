/*
 * Reads item values as text and skips leading articles for sorting and sectioning. stripArticles
 * keeps everything after the articles, while firstWordNotArticle keeps a single word.
 */
#include "ZVListText.h"

#include "DictionaryZorvo.h"
#include "ZVCollation.h"

namespace ListText {

QString keyText(const Dict& item, const QString& key)
{
    const Value* v = item.find(key);
    if (!v || v->isNull())
        return QString();
    if (const QString* s = v->stringPtr())
        return *s;
    return textForm(*v);
}

QString stripArticles(const QString& text, const QStringList& articles)
{
    if (articles.isEmpty())
        return text;
    QStringView rest(text);
    for (;;) {
        // With "The" ignored, "The The Band" becomes "Band", while "The" alone stays because no
        // space follows it.
        const qsizetype space = rest.indexOf(u' ');
        if (space < 0 || !articles.contains(rest.left(space)))
            break;
        rest = rest.mid(space + 1);
    }
    // An equal size means nothing was dropped, so the original string is returned instead of a new
    // one.
    return rest.size() == text.size() ? text : rest.toString();
}

QString firstWordNotArticle(const QString& text, const QStringList& articles)
{
    const QStringView word = firstWordNotArticle(QStringView(text), articles);
    return word.size() == text.size() ? text : word.toString();
}

QStringView firstWordNotArticle(QStringView text, const QStringList& articles)
{
    QStringView rest = text;
    for (;;) {
        const qsizetype space = rest.indexOf(u' ');
        const QStringView word = space < 0 ? rest : rest.left(space);
        if (space < 0 || !articles.contains(word))
            return word;
        rest = rest.mid(space + 1);
    }
}

QString wayOf(const QStringList& keys, const QStringList& articles, uint32_t options)
{
    // Control characters separate the parts, so that the keys "a", "b" and the single key "ab"
    // give different strings.
    return keys.join(u'\x1f') + u'\x1e' + articles.join(u'\x1f') + u'\x1e' + QString::number(options) + u'\x1e' + Collation::localeName();
}

}
