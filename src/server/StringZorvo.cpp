#include "StringZorvo.h"

#include "DictionaryZorvo.h"

#include <QCryptographicHash>

QString getSHA1Hash(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

uint32_t unsignedIntValue(const QString& text)
{
    // Wraps modulo 2^32 like a C conversion; 4294967295 stays itself.
    return uint32_t(uint64_t(leadingInteger(text)));
}
