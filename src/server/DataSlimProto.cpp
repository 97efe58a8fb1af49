/*
 * Turns received bytes into numbers and texts, and builds packets the other way round. The text
 * and hex readers cut their count with remaining(), while unpackNumber checks each index. Address
 * and UUID readers refuse a short buffer outright, because a partial address would be misleading.
 * Parsing goes through scanHex one field at a time, and one unreadable field empties the whole
 * result. The append functions change the caller's buffer and return it, so calls can be chained.
 */
#include "DataSlimProto.h"

#include "DictionaryZorvo.h"
#include "Scheduler.h"

#include <QStringConverter>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace SlimProto {
namespace {

// Compares the length with the bytes left instead of adding it to the position, so the huge length
// passed by the open-ended overloads cannot overflow. A position outside the buffer gives 0.
qsizetype remaining(const QByteArray& data, qsizetype position, qsizetype length)
{
    if (position < 0 || position >= data.size() || length <= 0)
        return 0;
    return std::min(length, data.size() - position);
}

QString hexPairs(const QByteArray& bytes, bool upper)
{
    const QString hex = QString::fromLatin1(bytes.toHex());
    return upper ? hex.toUpper() : hex;
}

// A hex number as a text scanner reads one: leading white space, an optional
// 0x, digits up to the first other character; none when there are no digits.
std::optional<uint32_t> scanHex(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    auto digit = [](QChar c) -> int {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c.unicode() - u'A' + 10;
        return -1;
    };
    // The prefix is skipped only when a digit follows it. "0x1F" reads as 31, while a bare "0x"
    // reads as 0, from its first character.
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') && digit(text[i + 2]) >= 0)
        i += 2;
    uint64_t value = 0;
    qsizetype digits = 0;
    // The value sticks at 0xffffffff instead of wrapping, so a long run of digits cannot come back
    // as a small number and pass MACData's limit of 255.
    for (; i < text.size() && digit(text[i]) >= 0; ++i, ++digits)
        value = std::min<uint64_t>(value * 16 + uint64_t(digit(text[i])), 0xffffffffULL);
    if (digits == 0)
        return std::nullopt;
    return uint32_t(value);
}

}  // namespace

// Missing bytes still take their place as zeros, so a short buffer scales the value: the bytes 01
// 02 read with length 3 give 0x010200, which is 66048, not 258.
uint32_t unpackNumber(const QByteArray& data, qsizetype position, qsizetype length)
{
    uint32_t value = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const qsizetype at = position + i;
        const uint32_t byte = at >= 0 && at < data.size() ? uint8_t(data[at]) : 0;
        value = (value << 8) | byte;
    }
    return value;
}

std::optional<QString> unpackString(const QByteArray& data, qsizetype position, qsizetype length)
{
    const qsizetype n = remaining(data, position, length);
    const QByteArray bytes = data.mid(position, n);
    // Stateless makes a character cut off at the end of the bytes an error, instead of holding it
    // back for a next call that never comes.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError has an answer only after
    // this line.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> unpackString(const QByteArray& data, qsizetype position) { return unpackString(data, position, 2147483647); }

QString unpackHexString(const QByteArray& data, qsizetype position, qsizetype length)
{
    return hexPairs(data.mid(position, remaining(data, position, length)), false);
}

QString unpackHexString(const QByteArray& data, qsizetype position) { return unpackHexString(data, position, 2147483647); }

// Fills from the last byte backwards: 0x1234 in three bytes is 00 12 34, and in one byte 34. The
// loop stops after four bytes because shifting a 32-bit value by 32 or more is undefined; bytes
// further left stay zero. A negative length gives an empty array.
QByteArray packNumber(uint32_t value, qsizetype length)
{
    QByteArray out(std::max<qsizetype>(length, 0), '\0');
    for (qsizetype i = 0; i < out.size() && i < 4; ++i)
        out[out.size() - 1 - i] = char((value >> (8 * i)) & 0xff);
    return out;
}

QByteArray& appendPackedNumber(QByteArray& data, uint32_t value, qsizetype length)
{
    data.append(packNumber(value, length));
    return data;
}

// A value that is not a number ends the process, in release builds too, so callers must check the
// type first. The conversion keeps the low 32 bits: -1 in four bytes is FF FF FF FF.
QByteArray& appendPackedNSNumberAsInt(QByteArray& data, const Value& number, qsizetype length)
{
    if (!number.isNumber()) {
        std::fprintf(stderr, "NSMutableData:appendPackedNSNumberAsInt invalid param\n");
        std::abort();
    }
    return appendPackedNumber(data, uint32_t(number.toInt()), length);
}

QByteArray& appendString(QByteArray& data, const QString& text, bool withEOS)
{
    data.append(text.toUtf8());
    if (withEOS)
        data.append('\0');
    return data;
}

QString stringWithMACData(const QByteArray& data, qsizetype position)
{
    if (position < 0 || position + 6 > data.size())
        return QString();
    QStringList fields;
    // The cast to uint8_t comes first because char may be signed: 0xAB would otherwise widen to
    // FFFFFFAB. The width of 2 keeps the leading zero, so 5 becomes "05".
    for (qsizetype i = 0; i < 6; ++i)
        fields.append(QStringLiteral("%1").arg(uint(uint8_t(data[position + i])), 2, 16, QLatin1Char('0')).toUpper());
    return fields.join(u':');
}

QString stringWithIPData(const QByteArray& data, qsizetype position)
{
    if (position < 0 || position + 4 > data.size())
        return QString();
    QStringList fields;
    for (qsizetype i = 0; i < 4; ++i)
        fields.append(QString::number(uint(uint8_t(data[position + i]))));
    return fields.join(u'.');
}

QString stringWithUUIDData(const QByteArray& data, qsizetype position, qsizetype length)
{
    if (position < 0 || length < 0 || position + length > data.size())
        return QString();
    return hexPairs(data.mid(position, length), true);
}

// The inverse of stringWithMACData, but looser: a field may have one digit, so "4" gives the byte
// 04. An empty field fails the whole text.
QByteArray MACData(const QString& text)
{
    const QStringList fields = text.split(u':');
    if (fields.size() != 6)
        return QByteArray();
    QByteArray out;
    for (const QString& f : fields) {
        const std::optional<uint32_t> v = scanHex(f);
        if (!v || *v > 255)
            return QByteArray();
        out.append(char(*v));
    }
    return out;
}

// Dashes must be removed beforehand, as they would count among the 32 characters and shift the
// pairs. Anything before the last 32 characters is ignored.
QByteArray UUIDData(const QString& text)
{
    if (text.size() < 32)
        return QByteArray();
    const QStringView digits = QStringView(text).right(32);
    QByteArray out;
    for (qsizetype k = 0; k < 16; ++k) {
        const std::optional<uint32_t> v = scanHex(digits.mid(2 * k, 2));
        if (!v)
            return QByteArray();
        out.append(char(*v & 0xff));
    }
    return out;
}

QString componentsJoinedByString(const Dict& d, const QString& separator, const QString& parameterSeparator)
{
    if (d.isNull())
        return QString();
    // Only a null separator is replaced by ":"; an empty one that is not null is used as it
    // stands. With a space between pairs, a = 1 and b = null give "a:1 b".
    const QString pairSeparator = parameterSeparator.isNull() ? QStringLiteral(":") : parameterSeparator;
    QString out;
    const auto& entries = d.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        out += entries[i].first;
        if (!entries[i].second.isNull())
            out += pairSeparator + textForm(entries[i].second);
        if (i + 1 < entries.size())
            out += separator;
    }
    return out;
}

QString components(const Dict& d) { return componentsJoinedByString(d, QString(), QString()); }

int64_t getTicks()
{
    constexpr int64_t kReferenceDate = 978307200000;  // 2001-01-01 00:00:00 UTC in ms since 1970
    // Taken from the wall clock, so the count can jump when the clock is set, and it wraps about
    // every 24.9 days. Differences between two ticks must allow for both.
    const int64_t ms = Scheduler::instance().wallTime().toMSecsSinceEpoch() - kReferenceDate;
    // The second modulo brings times before 2001 into the range 0 to 2147483646: -5 becomes
    // 2147483642.
    return ((ms % 2147483647) + 2147483647) % 2147483647;
}

}  // namespace SlimProto
