// The shell for this device: the tab bar on handheld screens, the side
// menu on tablets, as the idiom setting says. The widget layer is told the
// idiom first, so the window takes the matching size.
#pragma once

#include "DeviceInfo.h"

class QObject;
class TabShell;

// The shell belongs to the owner (the application delegate).
TabShell* createShell(QObject* owner, DeviceInfo::Idiom idiom = DeviceInfo::idiom());
