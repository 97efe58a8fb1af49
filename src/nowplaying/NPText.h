// The texts of Now Playing: the string table's text of a token, or its English default.
#pragma once

#include "AppDelegate.h"

#include <QString>

inline QString npText(const char* token, const char* fallback)
{
    return AppDelegate::shared().globalDictString(QString::fromLatin1(token), QString::fromLatin1(fallback));
}
