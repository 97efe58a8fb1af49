/*
 * Reads loosely typed server dictionaries and the strings file. The getters fetch a Value and
 * check its type, giving none or 0 instead of failing on a mismatch. Text meant as a number goes
 * through leadingInteger, and values meant for display go through textForm. The file reader loads
 * the whole file and hands it to the text parser, which collects one block of translations per
 * token.
 */
#include "DictionaryZorvo.h"

#include <QFile>
#include <QStringView>

QString textForm(const Value& v)
{
    if (v.isDict() || v.isList())
        return v.debugText();
    return v.toString();
}

int64_t leadingInteger(const QString& s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    uint64_t value = 0;
    bool overflow = false;
    while (i < n && s[i] >= u'0' && s[i] <= u'9') {
        const uint64_t digit = uint64_t(s[i].unicode() - u'0');
        // Tests before multiplying, so the value never exceeds INT64_MAX. The digits of INT64_MIN
        // also count as overflow, and the clamp below then returns exactly that number.
        if (value > (uint64_t(INT64_MAX) - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
        ++i;
    }
    if (overflow)
        return negative ? INT64_MIN : INT64_MAX;
    return negative ? -int64_t(value) : int64_t(value);
}

Value nonNullObjextForKey(const Dict& d, const QString& key) { return d.value(key); }

QString stringForKey(const Dict& d, const QString& key) { return textForm(d.value(key)); }

Value numForKey(const Dict& d, const QString& key)
{
    const Value v = d.value(key);
    return v.isNumber() ? v : Value();
}

// A string without leading digits gives the number 0, not none: "12 tracks" gives 12 and "abc"
// gives 0. Only a value of another type, or a missing one, gives none.
Value intNumForKey(const Dict& d, const QString& key)
{
    const Value v = d.value(key);
    if (v.isNumber())
        return v;
    if (v.isString())
        return Value(leadingInteger(*v.stringPtr()));
    return Value();
}

int64_t intForKey(const Dict& d, const QString& key)
{
    const Value v = d.value(key);
    if (v.isNumber())
        return v.toInt();
    if (v.isString())
        return leadingInteger(*v.stringPtr());
    return 0;
}

Value numericalForKey(const Dict& d, const QString& key)
{
    const Value v = d.value(key);
    return (v.isNumber() || v.isString()) ? v : Value();
}

Dict dictionaryForKey(const Dict& d, const QString& key) { return d.value(key).toDict(); }

List arrayForKey(const Dict& d, const QString& key) { return d.value(key).toList(); }

Value objectForCaseInsensitiveKey(const Dict& d, const QString& key)
{
    for (const auto& e : d.entries()) {
        if (e.first.compare(key, Qt::CaseInsensitive) == 0)
            return e.second;
    }
    return Value();
}

Value nonNullObjextForCaseInsensitiveKey(const Dict& d, const QString& key) { return objectForCaseInsensitiveKey(d, key); }

QString stringForCaseInsensitiveKey(const Dict& d, const QString& key) { return textForm(objectForCaseInsensitiveKey(d, key)); }

namespace {
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space; }

QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}
}

// A line starting in the first column names a token, and the indented lines below it hold a
// language code, a tab and the text. "PLAY" followed by an indented "EN", tab, "Play" gives PLAY
// -> {EN -> Play}.
Dict dictionaryFromTabSeparatedText(const QString& text)
{
    Dict result;
    QString token;
    // A null block means no token has been seen yet, so indented lines before the first token are
    // skipped.
    Dict block = Dict::null();
    auto storeBlock = [&] {
        // A token without a single translation is left out of the result.
        if (!block.isNull() && block.size() > 0)
            result.insert(token, block);
    };
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).mid(start, end - start);
        start = end + 1;
        // Everything from the first # on is dropped, even inside a text, before the line is judged
        // blank.
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0)
            line = line.left(hash);
        const QStringView trimmed = trimBlanks(line);
        if (trimmed.isEmpty()) {
            if (end >= text.size())
                break;
            continue;
        }
        // Looks at the untrimmed line, since the indentation is what tells a translation from a
        // token. The line has a first character because its trimmed form is not empty.
        if (isBlank(line[0])) {
            if (block.isNull())
                continue;
            const QList<QStringView> fields = trimmed.split(u'\t');
            if (fields.size() < 2)
                continue;
            QString value = fields[1].toString();
            // Puts back the tabs that the split took out of the text itself.
            for (qsizetype i = 2; i < fields.size(); ++i)
                value += u'\t' + fields[i].toString();
            block.insert(fields[0].toString(), value);
        } else {
            storeBlock();
            token = trimmed.toString();
            block = Dict();
        }
        if (end >= text.size())
            break;
    }
    // The last block has no following token line to store it, so it is stored here.
    storeBlock();
    return result.isEmpty() ? Dict::null() : result;
}

Dict dictionaryFromTabSeparatedFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Dict::null();
    return dictionaryFromTabSeparatedText(QString::fromUtf8(file.readAll()));
}
