// DeviceInfo: what the system is told about this machine: model, name,
// system version, screen idiom and a stable application-specific identifier.
#pragma once

#include <QString>

class DeviceInfo {
public:
    enum class Idiom { Phone, Tablet };

    static QString model();          // the machine's product name, or "Linux"
    static QString name();           // the host name
    static QString systemName();     // e.g. "Debian GNU/Linux"
    static QString systemVersion();  // e.g. "12"
    // From KALVEX_IDIOM ("phone" or "tablet"); phone when unset.
    static Idiom idiom();
    static void setIdiom(Idiom idiom);  // the setting, and tests
    static bool multitaskingSupported() { return true; }
    // Derived from the machine id by a keyed digest: stable across runs, never the id itself.
    static QString uniqueIdentifier();
};
