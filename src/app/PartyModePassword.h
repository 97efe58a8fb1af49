// PartyModePassword: the party-mode password as it is kept: a random salt
// of 16 hexadecimal digits followed by the SHA-1 digest of the salt and the
// password, never the password itself. A value of any other form is one
// kept as text by an earlier version; the first entry that matches it
// stores it again in the salted form. While nothing is stored, the password
// in force is the setting "PartyModeDefaultPassword" (a six-letter word by default).
#pragma once

#include <QString>

namespace PartyModePassword {
constexpr int kSaltDigits = 16;
constexpr int kDigestDigits = 40;

QString defaultPassword();
// The salted form of the password with this salt.
QString salted(const QString& salt, const QString& password);
bool isSaltedForm(const QString& stored);
// Whether the entry is the password in force.
bool check(const QString& entry);
// Kept in the salted form with a new salt (saved at once).
void store(const QString& password);
// The default in force again (saved at once).
void forget();
}
