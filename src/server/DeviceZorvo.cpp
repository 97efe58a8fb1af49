/*
 * Keeps the answers of DeviceInfo about the device kind and multitasking in atomics, each filled
 * by the first call that needs it. Threads racing on that first call may both ask, without a data
 * race. isMinVersion keeps nothing and asks for the system version each time.
 */
#include "DeviceZorvo.h"

#include "DeviceInfo.h"

#include <QStringList>

#include <atomic>

namespace {
// -1: not asked yet.
std::atomic<int> padAnswer{-1};
std::atomic<int> phoneAnswer{-1};
std::atomic<int> ios4Answer{-1};
}

namespace DeviceZorvo {

// Missing parts count as 0, so "7.4" equals "7.4.0". A part that is not wholly a number also
// counts as 0.
int compareVersions(const QString& a, const QString& b)
{
    const QStringList pa = a.split(u'.');
    const QStringList pb = b.split(u'.');
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qlonglong x = i < pa.size() ? pa[i].trimmed().toLongLong() : 0;
        const qlonglong y = i < pb.size() ? pb[i].trimmed().toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isPad()
{
    if (padAnswer < 0)
        padAnswer = DeviceInfo::idiom() == DeviceInfo::Idiom::Tablet ? 1 : 0;
    return padAnswer == 1;
}

bool isPhone()
{
    if (phoneAnswer < 0)
        phoneAnswer = DeviceInfo::idiom() == DeviceInfo::Idiom::Phone ? 1 : 0;
    return phoneAnswer == 1;
}

bool isIOS4()
{
    if (ios4Answer < 0)
        ios4Answer = DeviceInfo::multitaskingSupported() ? 1 : 0;
    return ios4Answer == 1;
}

bool isMinVersion(const QString& version) { return compareVersions(DeviceInfo::systemVersion(), version) >= 0; }

void resetCache()
{
    padAnswer = -1;
    phoneAnswer = -1;
    ios4Answer = -1;
}

}
