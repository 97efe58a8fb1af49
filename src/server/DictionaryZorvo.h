// Null-safe typed getters on server dictionaries, case-insensitive lookups
// for menu items, and the reader of the tab-separated strings file.
//
// "None" is a null Value, a null QString, Dict::null() or List::null().
#pragma once

#include "Value.h"

#include <QString>

Value nonNullObjextForKey(const Dict& d, const QString& key);
QString stringForKey(const Dict& d, const QString& key);   // strings as they are, else their text form
Value numForKey(const Dict& d, const QString& key);        // numbers only
Value intNumForKey(const Dict& d, const QString& key);     // numbers, or a string's leading integer
int64_t intForKey(const Dict& d, const QString& key);      // 0 when absent or not a number/string
Value numericalForKey(const Dict& d, const QString& key);  // numbers, or strings unchanged
Dict dictionaryForKey(const Dict& d, const QString& key);
List arrayForKey(const Dict& d, const QString& key);

// First key in the dictionary's order that equals the key ignoring case.
Value objectForCaseInsensitiveKey(const Dict& d, const QString& key);
Value nonNullObjextForCaseInsensitiveKey(const Dict& d, const QString& key);
QString stringForCaseInsensitiveKey(const Dict& d, const QString& key);

// The text form of a value as a string placeholder prints it: 3, 1.5, "1"/"0", and a
// dictionary or a list as its compact JSON; none for null.
QString textForm(const Value& v);
// Leading integer of a text: optional white space, sign and digits; 0 when none.
int64_t leadingInteger(const QString& s);

// token -> {language code -> text}; null when missing, unreadable or empty.
Dict dictionaryFromTabSeparatedFile(const QString& path);
Dict dictionaryFromTabSeparatedText(const QString& text);
