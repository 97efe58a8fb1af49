// How list sorting and sectioning read an item's text: the key's value as
// text, with the server's ignored articles (such as "The") skipped.
#pragma once

#include "Value.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

namespace ListText {
// "" when the key is missing or null; the text form of a value that is no text.
QString keyText(const Dict& item, const QString& key);
// Words split at single spaces; a leading article is dropped while at least
// two words remain. Articles match a word exactly, letter case included.
QString stripArticles(const QString& text, const QStringList& articles);
// The first word that is not an article; the last word when all are.
QString firstWordNotArticle(const QString& text, const QStringList& articles);
// The same, as a view into the text.
QStringView firstWordNotArticle(QStringView text, const QStringList& articles);
// What sorting or sectioning by the keys depends on (the articles, the
// options, the collation's language): equal ways give equal results.
QString wayOf(const QStringList& keys, const QStringList& articles, uint32_t options);
}
