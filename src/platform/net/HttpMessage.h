// HttpMessage: the response-header parser and the request builder of
// hand-built HTTP/1.1 exchanges (the Cometd stream writes its own requests).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class HttpResponseHeader {
public:
    enum class Result { Incomplete, Complete, Invalid };

    // Longest header block accepted; anything longer is Invalid.
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

    // Reads a status line and header fields from the start of data, up to and
    // including the empty line.
    Result parse(const char* data, qsizetype size);

    int statusCode() const { return status_; }
    QByteArray reasonPhrase() const { return reason_; }
    QByteArray httpVersion() const { return version_; }
    // Bytes of the status line, the fields and the empty line.
    qsizetype headerLength() const { return length_; }

    // First field of that name, compared without case; null when absent.
    QByteArray value(const QByteArray& name) const;
    bool hasField(const QByteArray& name) const;
    const QList<QPair<QByteArray, QByteArray>>& fields() const { return fields_; }

    bool isChunked() const;
    // The declared body length; none when absent or not a plain number.
    std::optional<qint64> contentLength() const;

private:
    int status_ = 0;
    QByteArray reason_;
    QByteArray version_;
    qsizetype length_ = 0;
    QList<QPair<QByteArray, QByteArray>> fields_;
};

class HttpRequest {
public:
    HttpRequest(const QByteArray& method, const QByteArray& target);

    // Fields are written in the order they were set; setting one again replaces it in place.
    void setHeader(const QByteArray& name, const QByteArray& value);
    void removeHeader(const QByteArray& name);
    QByteArray header(const QByteArray& name) const;
    void setBody(const QByteArray& body) { body_ = body; }
    // "Authorization: Basic ..." from the user and password (UTF-8).
    void setBasicAuthorization(const QString& user, const QString& password);

    QByteArray method() const { return method_; }
    QByteArray target() const { return target_; }
    QByteArray body() const { return body_; }
    const QList<QPair<QByteArray, QByteArray>>& fields() const { return fields_; }

    // "METHOD target HTTP/1.1", the fields, an empty line and the body.
    QByteArray serialize() const;

private:
    QByteArray method_;
    QByteArray target_;
    QList<QPair<QByteArray, QByteArray>> fields_;
    QByteArray body_;
};
