/*
 * Turns JSON text into Value trees and back. A Parser moves a single cursor over the bytes:
 * parseValue() picks a branch by the first character, and objects and arrays call it again for
 * what they hold. A parsing step that fails returns false, and that false travels up to run(),
 * which reports the recorded message with the cursor's offset. Writing is the mirror image:
 * write() appends to one buffer, recursing through dicts and lists, while writeString() and
 * numberText() supply the text of strings and doubles.
 */
#include "Json.h"

#include "Digits.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace Json {
namespace {

// Bounds the recursion of parseValue(), and with it the stack. The outermost container is at depth
// 0, so 512 nested arrays parse and the 513th opening bracket fails.
constexpr int kMaxDepth = 512;

// Needs no terminating zero after the data, so p_ has to be checked against end_ before it is
// read. Good for one run(): nothing resets the cursor or the error.
class Parser {
public:
    Parser(const char* p, qsizetype n) : begin_(p), p_(p), end_(p + n) {}

    ParseResult run()
    {
        ParseResult r;
        skipWs();
        if (!parseValue(r.value, 0)) {
            r.ok = false;
            r.error = error_.isEmpty() ? QStringLiteral("unexpected input") : error_;
            r.error += QStringLiteral(" at offset %1").arg(p_ - begin_);
            r.value = Value();
            r.end = p_ - begin_;
            return r;
        }
        skipWs();
        r.end = p_ - begin_;
        // Only whitespace may follow the value. For "true x" the result is not ok, yet value holds
        // true and end is 5, the offset of the x.
        if (p_ != end_) {
            r.ok = false;
            r.error = QStringLiteral("trailing data at offset %1").arg(p_ - begin_);
            return r;
        }
        r.ok = true;
        return r;
    }

private:
    bool fail(const char* what)
    {
        if (error_.isEmpty())
            error_ = QString::fromLatin1(what);
        return false;
    }

    void skipWs()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    bool literal(const char* word, size_t len)
    {
        // The length check comes first so that memcmp() stays inside the buffer. What follows the
        // word is not looked at: "nullx" matches here, and run() then reports trailing data at
        // offset 4.
        if (size_t(end_ - p_) < len || std::memcmp(p_, word, len) != 0)
            return fail("bad literal");
        p_ += len;
        return true;
    }

    bool parseValue(Value& out, int depth)
    {
        if (p_ >= end_)
            return fail("unexpected end");
        switch (*p_) {
        case '{':
            return parseObject(out, depth);
        case '[':
            return parseArray(out, depth);
        case '"': {
            QString s;
            if (!parseString(s))
                return false;
            out = Value(std::move(s));
            return true;
        }
        case 't':
            if (!literal("true", 4))
                return false;
            out = Value(true);
            return true;
        case 'f':
            if (!literal("false", 5))
                return false;
            out = Value(false);
            return true;
        case 'n':
            if (!literal("null", 4))
                return false;
            out = Value();
            return true;
        // Anything else is tried as a number, so a stray character ends as "unexpected character".
        default:
            return parseNumber(out);
        }
    }

    bool parseObject(Value& out, int depth)
    {
        if (depth >= kMaxDepth)
            return fail("nesting too deep");
        ++p_;
        Dict dict;
        skipWs();
        // The empty object is settled here because the loop below demands a key. For the same
        // reason {"a":1,} is an error: after a comma the loop wants another quote.
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            out = dict;
            return true;
        }
        for (;;) {
            skipWs();
            if (p_ >= end_ || *p_ != '"')
                return fail("expected key");
            QString key;
            if (!parseString(key))
                return false;
            skipWs();
            if (p_ >= end_ || *p_ != ':')
                return fail("expected ':'");
            ++p_;
            skipWs();
            Value v;
            if (!parseValue(v, depth + 1))
                return false;
            // A repeated key keeps the last value.
            dict.insert(key, v);
            skipWs();
            if (p_ >= end_)
                return fail("unexpected end in object");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == '}') {
                ++p_;
                out = dict;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool parseArray(Value& out, int depth)
    {
        if (depth >= kMaxDepth)
            return fail("nesting too deep");
        ++p_;
        List list;
        auto& items = list.items();
        skipWs();
        // The loop below demands a value each time round, so [] has to be caught here, and [1,]
        // fails when parseValue() meets the closing bracket.
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            out = list;
            return true;
        }
        for (;;) {
            skipWs();
            Value v;
            if (!parseValue(v, depth + 1))
                return false;
            items.push_back(std::move(v));
            skipWs();
            if (p_ >= end_)
                return fail("unexpected end in array");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == ']') {
                ++p_;
                out = list;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    bool readHex4(char16_t& out)
    {
        if (end_ - p_ < 4)
            return fail("short \\u escape");
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexDigitValue(p_[i]);
            if (h < 0)
                return fail("bad \\u escape");
            // The first digit weighs most: for 00e9, v goes 0, 0, 14, 233. Four digits reach at
            // most 65535, which fits char16_t.
            v = v * 16 + h;
        }
        p_ += 4;
        out = char16_t(v);
        return true;
    }

    // Expects the cursor on the opening quote and, on success, leaves it just past the closing
    // one. The slow path goes on from where the fast one stopped, after copying over the bytes
    // already scanned.
    bool parseString(QString& out)
    {
        ++p_;  // opening quote
        const char* start = p_;
        // Fast path: plain ASCII without escapes.
        while (p_ < end_ && *p_ != '"' && *p_ != '\\' && (unsigned char)(*p_) >= 0x20 && (unsigned char)(*p_) < 0x80)
            ++p_;
        if (p_ < end_ && *p_ == '"') {
            out = QString::fromLatin1(start, p_ - start);
            ++p_;
            return true;
        }
        // Slow path: escapes or UTF-8.
        QByteArray utf8;
        utf8.reserve(p_ - start + 16);
        utf8.append(start, p_ - start);
        std::u16string pendingUtf16;
        auto flushUtf16 = [&] {
            if (!pendingUtf16.empty()) {
                utf8.append(QString::fromUtf16(pendingUtf16.data(), qsizetype(pendingUtf16.size())).toUtf8());
                pendingUtf16.clear();
            }
        };
        while (p_ < end_) {
            const char c = *p_;
            if (c == '"') {
                ++p_;
                flushUtf16();
                out = QString::fromUtf8(utf8);
                return true;
            }
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // and be taken for control characters.
            if ((unsigned char)c < 0x20)
                return fail("control character in string");
            if (c != '\\') {
                flushUtf16();
                utf8.append(c);
                ++p_;
                continue;
            }
            ++p_;
            if (p_ >= end_)
                return fail("unexpected end in escape");
            const char e = *p_++;
            if (e == 'u') {
                char16_t unit;
                if (!readHex4(unit))
                    return false;
                pendingUtf16.push_back(unit);
                continue;
            }
            flushUtf16();
            switch (e) {
            case '"': utf8.append('"'); break;
            case '\\': utf8.append('\\'); break;
            case '/': utf8.append('/'); break;
            case 'b': utf8.append('\b'); break;
            case 'f': utf8.append('\f'); break;
            case 'n': utf8.append('\n'); break;
            case 'r': utf8.append('\r'); break;
            case 't': utf8.append('\t'); break;
            default: return fail("bad escape");
            }
        }
        return fail("unterminated string");
    }

    // A run of one or more decimal digits; else the failure named.
    bool digits(const char* failure)
    {
        if (p_ >= end_ || !isDecimalDigit(*p_))
            return fail(failure);
        while (p_ < end_ && isDecimalDigit(*p_))
            ++p_;
        return true;
    }

    // Finds the end of the number by its grammar first and converts afterwards. 12 becomes an
    // integer Value, while 12.0 and 1e3 become doubles, because a fraction or an exponent sets
    // isFloat.
    bool parseNumber(Value& out)
    {
        const char* start = p_;
        bool isFloat = false;
        if (p_ < end_ && *p_ == '-')
            ++p_;
        if (!digits("unexpected character"))
            return false;
        if (p_ < end_ && *p_ == '.') {
            isFloat = true;
            ++p_;
            if (!digits("bad number"))
                return false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            isFloat = true;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (!digits("bad exponent"))
                return false;
        }
        if (!isFloat) {
            int64_t i = 0;
            const auto r = std::from_chars(start, p_, i);
            // 9223372036854775807 still fits; one more makes from_chars() report out of range, and
            // the same text is converted again as a double.
            if (r.ec == std::errc() && r.ptr == p_) {
                out = Value(i);
                return true;
            }
            // Too large for 64 bits: fall through to a double.
        }
        double d = 0;
        const auto r = std::from_chars(start, p_, d);
        if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)
            return fail("bad number");
        out = Value(d);
        return true;
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    QString error_;
};

// Escapes byte by byte over the UTF-8 form. The bytes of a multi-byte character are all 0x80 or
// above, so they match no case and are copied unchanged.
void writeString(const QString& s, QByteArray& out)
{
    out.append('"');
    const QByteArray utf8 = s.toUtf8();
    static const char hex[] = "0123456789abcdef";
    for (const char c : utf8) {
        const unsigned char u = (unsigned char)c;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            if (u < 0x20) {
                out.append("\\u00");
                out.append(hex[u >> 4]);
                out.append(hex[u & 15]);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

}  // namespace

ParseResult parse(const char* data, qsizetype size) { return Parser(data, size).run(); }

ParseResult parse(const QByteArray& bytes) { return parse(bytes.constData(), bytes.size()); }

// A null result is ambiguous: the text null and a failed parse look alike, so a caller that must
// tell them apart needs parse().
Value read(const QByteArray& bytes)
{
    ParseResult r = parse(bytes);
    return r.ok ? r.value : Value();
}

QString numberText(double d)
{
    // JSON has no infinity or NaN, so these are written as 0.
    if (!std::isfinite(d))
        return QStringLiteral("0");
    char buf[64];
    // Below 1e15 a whole double converts to int64_t exactly and prints without an exponent. 12.0
    // gives "12", which parse() reads back as an integer Value, not a double.
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        const auto r = std::to_chars(buf, buf + sizeof buf, int64_t(d));
        return QString::fromLatin1(buf, r.ptr - buf);
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// Appends without clearing out, which is what lets the recursive calls build nested values in a
// single buffer.
void write(const Value& value, QByteArray& out)
{
    switch (value.type()) {
    case Value::Type::Null:
        out.append("null");
        break;
    case Value::Type::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case Value::Type::Int: {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, value.toInt());
        out.append(buf, r.ptr - buf);
        break;
    }
    case Value::Type::Double:
        out.append(numberText(value.toDouble()).toLatin1());
        break;
    case Value::Type::String:
        writeString(*value.stringPtr(), out);
        break;
    case Value::Type::Dict: {
        out.append('{');
        bool first = true;
        for (const auto& e : value.toDict().entries()) {
            // The comma goes before each entry but the first, so an empty dict comes out as {}.
            if (!first)
                out.append(',');
            first = false;
            writeString(e.first, out);
            out.append(':');
            write(e.second, out);
        }
        out.append('}');
        break;
    }
    case Value::Type::List: {
        out.append('[');
        bool first = true;
        for (const auto& v : value.toList()) {
            if (!first)
                out.append(',');
            first = false;
            write(v, out);
        }
        out.append(']');
        break;
    }
    }
}

QByteArray write(const Value& value)
{
    QByteArray out;
    write(value, out);
    return out;
}

}  // namespace Json
