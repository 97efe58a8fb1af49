#include "ZVListText.h"

#include "DictionaryZorvo.h"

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
        const qsizetype space = rest.indexOf(u' ');
        if (space < 0 || !articles.contains(rest.left(space)))
            break;
        rest = rest.mid(space + 1);
    }
    return rest.size() == text.size() ? text : rest.toString();
}

QString firstWordNotArticle(const QString& text, const QStringList& articles)
{
    QStringView rest(text);
    for (;;) {
        const qsizetype space = rest.indexOf(u' ');
        const QStringView word = space < 0 ? rest : rest.left(space);
        if (space < 0 || !articles.contains(word))
            return word.toString();
        rest = rest.mid(space + 1);
    }
}

}
