// Device queries the screens ask on many draws; answered once per process.
#pragma once

#include <QString>

namespace DeviceZorvo {
bool isPad();
bool isPhone();
bool isIOS4();  // the platform supports background running
bool isMinVersion(const QString& version);  // the system version is not lower (dotted numbers)
void resetCache();  // tests
// Dotted version texts compared by their numbers: "10.0" > "7.10" > "7.4".
int compareVersions(const QString& a, const QString& b);
}
