/*
 * Default hooks that change no list and hand one shared text to Log::once, whichever is called.
 */
#include "BrowseListAccess.h"

#include "Log.h"

namespace {
void notThere() { Log::once(QStringLiteral("Library lists: not there")); }
}

void BrowseListAccess::storeMasterLists() { notThere(); }
void BrowseListAccess::clearImageStack() { notThere(); }
void BrowseListAccess::rePopulateNewMusic() { notThere(); }
void BrowseListAccess::refreshLibrary() { notThere(); }
