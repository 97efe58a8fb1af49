/*
 * Parses the header block of an HTTP response and builds the bytes of a request. The parser
 * carries nothing over between calls: it starts again from the first byte, so after Incomplete the
 * caller passes the same bytes with the new ones added. The request keeps its fields in a list,
 * matches names without case, and turns line breaks in the method, target and values into spaces.
 */
#include "HttpMessage.h"

#include <cstring>

namespace {
bool isToken(const QByteArray& name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        // Bytes from 128 up fail whether char is signed (negative, so below 33) or unsigned.
        if (c <= 32 || c >= 127 || c == ':')
            return false;
    }
    return true;
}

// A field value may not carry line breaks into the message.
QByteArray withoutLineBreaks(const QByteArray& value)
{
    QByteArray out = value;
    out.replace('\r', ' ');
    out.replace('\n', ' ');
    return out;
}
}

HttpResponseHeader::Result HttpResponseHeader::parse(const char* data, qsizetype size)
{
    *this = HttpResponseHeader();
    const qsizetype limit = std::min(size, kMaxHeaderBytes);
    // The end of the header block: the first empty line.
    qsizetype end = -1;
    for (qsizetype i = 0; i + 3 < limit; ++i) {
        if (data[i] == '\r' && data[i + 1] == '\n' && data[i + 2] == '\r' && data[i + 3] == '\n') {
            end = i;
            break;
        }
    }
    // With no empty line found, 64 KiB or more in hand is Invalid; less may still grow into a
    // whole header.
    if (end < 0)
        return size >= kMaxHeaderBytes ? Result::Invalid : Result::Incomplete;

    const QByteArray block(data, end);
    const QList<QByteArray> lines = block.split('\n');
    QByteArray statusLine = lines.value(0);
    if (statusLine.endsWith('\r'))
        statusLine.chop(1);
    // "HTTP/1.1 200 OK"
    const qsizetype sp1 = statusLine.indexOf(' ');
    if (sp1 <= 0 || !statusLine.startsWith("HTTP/"))
        return Result::Invalid;
    version_ = statusLine.left(sp1);
    const qsizetype sp2 = statusLine.indexOf(' ', sp1 + 1);
    // In "HTTP/1.1 200 OK" sp1 is 8 and sp2 is 12, so the code is the 3 bytes from 9. Without a
    // second space the reason is empty.
    const QByteArray code = sp2 < 0 ? statusLine.mid(sp1 + 1) : statusLine.mid(sp1 + 1, sp2 - sp1 - 1);
    bool ok = false;
    const int status = code.toInt(&ok);
    if (!ok || code.size() != 3 || status < 100)
        return Result::Invalid;
    status_ = status;
    reason_ = sp2 < 0 ? QByteArray() : statusLine.mid(sp2 + 1);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if ((line[0] == ' ' || line[0] == '\t') && !fields_.isEmpty()) {
            // An obsolete folded line continues the previous value.
            fields_.last().second += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return Result::Invalid;
        const QByteArray name = line.left(colon).trimmed();
        if (!isToken(name))
            return Result::Invalid;
        fields_.append({name, line.mid(colon + 1).trimmed()});
    }
    // Set last, so headerLength() is 0 unless the result was Complete. The 4 covers CR LF CR LF,
    // and a body starts at this offset.
    length_ = end + 4;
    return Result::Complete;
}

QByteArray HttpResponseHeader::value(const QByteArray& name) const
{
    for (const auto& f : fields_) {
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return f.second;
    }
    return QByteArray();
}

bool HttpResponseHeader::hasField(const QByteArray& name) const
{
    for (const auto& f : fields_) {
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool HttpResponseHeader::isChunked() const { return value("Transfer-Encoding").compare("chunked", Qt::CaseInsensitive) == 0; }

std::optional<qint64> HttpResponseHeader::contentLength() const
{
    if (!hasField("Content-Length"))
        return std::nullopt;
    const QByteArray v = value("Content-Length");
    if (v.isEmpty())
        return std::nullopt;
    // Digits only, because toLongLong would also take a sign, as in "+5". A number too large for
    // 64 bits gives none as well.
    for (const char c : v) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

HttpRequest::HttpRequest(const QByteArray& method, const QByteArray& target)
    : method_(withoutLineBreaks(method)), target_(withoutLineBreaks(target))
{
}

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    const QByteArray clean = withoutLineBreaks(value);
    // Replacing keeps the field's place and the spelling its name was first given; a new name that
    // is no token is dropped silently.
    for (auto& f : fields_) {
        if (f.first.compare(name, Qt::CaseInsensitive) == 0) {
            f.second = clean;
            return;
        }
    }
    if (isToken(name))
        fields_.append({name, clean});
}

void HttpRequest::removeHeader(const QByteArray& name)
{
    fields_.removeIf([&](const QPair<QByteArray, QByteArray>& f) { return f.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& f : fields_) {
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return f.second;
    }
    return QByteArray();
}

void HttpRequest::setBasicAuthorization(const QString& user, const QString& password)
{
    // User "a" and password "b" make "a:b", sent as "Basic YTpi".
    const QByteArray pair = user.toUtf8() + ':' + password.toUtf8();
    setHeader("Authorization", "Basic " + pair.toBase64());
}

QByteArray HttpRequest::serialize() const
{
    QByteArray out;
    out.reserve(128 + body_.size());
    // Fields go out just as they were set: no Host or Content-Length is added here, so the caller
    // sets those it needs.
    out += method_ + ' ' + target_ + " HTTP/1.1\r\n";
    for (const auto& f : fields_)
        out += f.first + ": " + f.second + "\r\n";
    out += "\r\n";
    out += body_;
    return out;
}
