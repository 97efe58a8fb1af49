/*
 * Works on a copy of the stored entry and returns it changed, with the answer whether to ask.
 */
#include "RatingQuestion.h"

namespace RatingQuestion {

Step advance(const Value& stored, const QString& version, double now)
{
    Step step;
    step.entry = stored.isDict() ? stored.toDict().deepCopy() : Dict();
    if (step.entry.value(QStringLiteral("lastStartVersion")).toString() != version) {
        step.entry.insert(QStringLiteral("startCount"), Value(qint64(0)));
        step.entry.insert(QStringLiteral("lastStartVersion"), Value(version));
        return step;
    }
    // The count is the one before this start: a version's first start stores 0, its second reads 0
    // and stores 1.
    const qint64 count = step.entry.value(QStringLiteral("startCount")).toInt();
    step.entry.insert(QStringLiteral("startCount"), Value(count + 1));
    // Equality gives each version one chance; if askDate is too recent then, this version does not
    // ask.
    if (count != kAskAfterStarts)
        return step;
    const Value askDate = step.entry.value(QStringLiteral("askDate"));
    if (!askDate.isNull() && now - askDate.toDouble() < kAskInterval)
        return step;
    step.entry.insert(QStringLiteral("askDate"), Value(now));
    step.ask = true;
    return step;
}
}
