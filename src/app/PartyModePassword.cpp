/*
 * Checks an entry against the one text held in the application state and rewrites that text when
 * its form is outdated. check() reads the stored value, picks the comparison by its form, and
 * calls store() after a match with plain text. store() and forget() write or remove the same key.
 */
#include "PartyModePassword.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "StringZorvo.h"

#include <QRandomGenerator>

#include <algorithm>

namespace PartyModePassword {

namespace {
QString stored()
{
    // A null value becomes an empty string, which check() takes as nothing stored.
    const Value v = AppDelegate::shared().getAppStateForKey(AppStateKey::partyModePassword);
    return v.isString() ? v.toString() : (v.isNull() ? QString() : v.debugText());
}

bool isHex(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); });
}

QString newSalt()
{
    QString salt;
    // Two rounds of 32 random bits, each padded to 8 digits, give the 16 digits that
    // isSaltedForm() counts on.
    for (int i = 0; i < kSaltDigits / 8; ++i)
        salt += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QChar(u'0'));
    return salt;
}
}

QString defaultPassword()
{
    const Value v = AppDelegate::shared().getAppStateForKey(AppStateKey::partyModeDefaultPassword);
    return v.isString() && !v.toString().isEmpty() ? v.toString() : QString(AppStateDefault::partyModeDefaultPassword);
}

QString salted(const QString& salt, const QString& password) { return salt + getSHA1Hash(salt + password); }

bool isSaltedForm(const QString& value) { return value.size() == kSaltDigits + kDigestDigits && isHex(value); }

bool check(const QString& entry)
{
    const QString kept = stored();
    if (kept.isEmpty())
        return entry == defaultPassword();
    // The first 16 of the 56 digits are the salt, so hashing the entry with it must rebuild the
    // whole text.
    if (isSaltedForm(kept))
        return salted(kept.left(kSaltDigits), entry) == kept;
    if (entry != kept)
        return false;
    // Kept as text by an earlier version: from now on only its digest.
    store(entry);
    return true;
}

void store(const QString& password)
{
    AppDelegate::shared().addAppState(salted(newSalt(), password), AppStateKey::partyModePassword, true);
}

void forget() { AppDelegate::shared().removeAppStateForKey(AppStateKey::partyModePassword, true); }

}
