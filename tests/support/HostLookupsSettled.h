// settleHostLookups: a test leaves no host lookup behind. Waits until every
// lookup started so far has been answered (answers reach the main thread at
// a later pass, so an unanswered one would land in the next test), then
// forgets every answer.
#pragma once

#include "HostLookup.h"

#include <QTest>

inline bool settleHostLookups()
{
    const bool answered = QTest::qWaitFor([] { return HostLookup::lookupsInFlight() == 0; }, 30000);
    HostLookup::forgetAll();
    return answered;
}
