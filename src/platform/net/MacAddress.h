// MacAddress: Ethernet hardware addresses as 6 bytes and as text.
#pragma once

#include <QByteArray>
#include <QString>

namespace MacAddress {
// Six groups of one or two hex digits separated by ":" or "-"; an empty array
// when the text is no Ethernet address.
QByteArray parse(const QString& text);
// The standard text form: lower case, two digits per byte, ":" between ("02:00:00:00:00:01").
QString toText(const QByteArray& bytes);
// Upper-case form, as the stream reports the own address ("02:00:00:00:00:01" -> "02:00:00:00:00:01").
QString toUpperText(const QByteArray& bytes);
}
