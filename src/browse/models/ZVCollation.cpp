/*
 * Compares texts through ICU collators that are opened on demand and kept per thread. compare and
 * sortKey both get theirs from collator(), which reads the current language at each call, so a
 * change by setLocaleName takes effect with the next comparison. The chosen language is the only
 * state the threads share, and a mutex guards it. If no collator can be opened, both fall back to
 * plain orders of the text.
 */
#include "ZVCollation.h"

#include "Log.h"

#include <QLocale>
#include <QMutex>

#include <unicode/ucol.h>

#include <map>
#include <memory>
#include <utility>

namespace {
QMutex& localeMutex()
{
    static QMutex m;
    return m;
}
QString& chosenLocale()
{
    static QString l;
    return l;
}

struct CollatorClose {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorClose>;

CollatorPtr open(const QString& locale, uint32_t options)
{
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr c(ucol_open(locale.toUtf8().constData(), &status));
    if (U_FAILURE(status) || !c) {
        Log::line(QStringLiteral("No collation for %1 (%2); the root one serves").arg(locale, QString::fromLatin1(u_errorName(status))));
        // ICU functions do nothing when the status passed in already holds a failure, so it is
        // cleared before the next attempt.
        status = U_ZERO_ERROR;
        c.reset(ucol_open("", &status));
    }
    if (!c)
        return c;
    const bool noCase = options & Collation::CaseInsensitive;
    const bool noAccents = options & Collation::DiacriticInsensitive;
    // Primary strength folds accents and case; the case level brings case back alone.
    ucol_setStrength(c.get(), noAccents ? UCOL_PRIMARY : noCase ? UCOL_SECONDARY : UCOL_TERTIARY);
    status = U_ZERO_ERROR;
    // With DiacriticInsensitive alone, "é" equals "e" but "E" differs from "e"; with
    // CaseInsensitive added, all three are equal.
    ucol_setAttribute(c.get(), UCOL_CASE_LEVEL, noAccents && !noCase ? UCOL_ON : UCOL_OFF, &status);
    ucol_setAttribute(c.get(), UCOL_NUMERIC_COLLATION, (options & Collation::Numeric) ? UCOL_ON : UCOL_OFF, &status);
    return c;
}

// One collator per thread, language and options: ICU collators are not shared between threads.
UCollator* collator(uint32_t options)
{
    // The tie-break is done outside ICU, so options 705 and 193 share one collator.
    const uint32_t folding = options & ~uint32_t(Collation::ForcedOrdering);
    thread_local std::map<std::pair<QString, uint32_t>, CollatorPtr> collators;
    const QString locale = Collation::localeName();
    auto& slot = collators[{locale, folding}];
    // A failed open leaves the slot empty, and the next call tries again.
    if (!slot)
        slot = open(locale, folding);
    return slot.get();
}

const UChar* chars(const QString& s) { return reinterpret_cast<const UChar*>(s.utf16()); }
}

namespace Collation {

QString localeName()
{
    QMutexLocker lock(&localeMutex());
    if (!chosenLocale().isEmpty())
        return chosenLocale();
    const QLocale system = QLocale::system();
    return system.language() == QLocale::C ? QStringLiteral("en") : system.bcp47Name();
}

void setLocaleName(const QString& bcp47)
{
    QMutexLocker lock(&localeMutex());
    chosenLocale() = bcp47;
}

int literalCompare(const QString& a, const QString& b)
{
    // QString's compare may return any integer; only its sign is passed on.
    const int c = a.compare(b, Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int compare(const QString& a, const QString& b, uint32_t options)
{
    UCollator* c = collator(options);
    int result = 0;
    if (c) {
        const UCollationResult r = ucol_strcoll(c, chars(a), int32_t(a.size()), chars(b), int32_t(b.size()));
        result = r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    } else {
        result = literalCompare(a, b);
    }
    // With options 705, "Abba" and "ABBA" are equal to the collator, and the literal comparison
    // then gives 1, as "b" has a higher code than "B".
    if (result == 0 && (options & ForcedOrdering))
        result = literalCompare(a, b);
    return result;
}

QByteArray sortKey(const QString& text, uint32_t options)
{
    UCollator* c = collator(options);
    if (!c)
        return text.toUtf8();
    // A first guess at the size: 10 code units get 36 bytes. ICU returns the full length needed
    // even when the buffer is too small, so a second call with that length suffices.
    QByteArray key(qsizetype(text.size()) * 2 + 16, Qt::Uninitialized);
    int32_t length = ucol_getSortKey(c, chars(text), int32_t(text.size()), reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = ucol_getSortKey(c, chars(text), int32_t(text.size()), reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    // A length of 0 means ICU made no key; the result is then empty.
    key.resize(std::max(0, length - 1));  // without the terminating zero
    return key;
}

}
