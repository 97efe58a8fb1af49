// Json: reads JSON text straight into Value and writes Value as compact JSON.
#pragma once

#include "Value.h"

#include <QByteArray>
#include <QString>

namespace Json {

struct ParseResult {
    Value value;
    bool ok = false;
    QString error;   // what went wrong and where, for the log
    qsizetype end = 0;  // offset just after the parsed value
};

// Parses one JSON value from UTF-8 bytes; trailing whitespace is allowed,
// anything else after the value is an error.
ParseResult parse(const char* data, qsizetype size);
ParseResult parse(const QByteArray& bytes);

// Convenience: the value, or null when the text is no JSON.
Value read(const QByteArray& bytes);

// Compact JSON; whole numbers keep their integer form, texts are escaped.
QByteArray write(const Value& value);
void write(const Value& value, QByteArray& out);

// Shortest text that reads back as the same double; "12" for 12.0.
QString numberText(double d);

}
