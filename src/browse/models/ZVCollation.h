// ZVCollation: how list texts compare when lists sort and cut their letter
// sections: ICU collation for the user's language (the C locale would order
// by code point), folding case and accents as the options say.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace Collation {
enum Option : uint32_t {
    CaseInsensitive = 1,
    Numeric = 64,               // digit runs compare by value
    DiacriticInsensitive = 128,
    ForcedOrdering = 512,       // texts equal under the other options are ordered literally
};
// What lists built with a query use, and lists that follow a master.
inline constexpr uint32_t kQueryOptions = CaseInsensitive | Numeric | DiacriticInsensitive | ForcedOrdering;  // 705
inline constexpr uint32_t kFollowerOptions = CaseInsensitive | DiacriticInsensitive;                        // 129

// -1, 0 or 1. Safe on any thread: each thread has collators of its own.
int compare(const QString& a, const QString& b, uint32_t options);
// Bytes whose order is the comparison's, without the literal tie-break of ForcedOrdering.
QByteArray sortKey(const QString& text, uint32_t options);
// The literal tie-break of ForcedOrdering, by UTF-16 code units.
int literalCompare(const QString& a, const QString& b);

// The language whose collation is used: the system's, or English where the
// system names none (the C locale). Tests set one; empty restores the system's.
QString localeName();
void setLocaleName(const QString& bcp47);
}
