// What screens ask of the current server without dealing with the server
// model otherwise: the addresses of its paths (icons, covers) and flushing
// its caches.
#pragma once

#include <QString>

// The path resolved against the current server's base address, as an
// absolute text; an absolute address stays; unchanged without a current server.
QString resolvedOnCurrentServer(const QString& path);
// flushCache: every cache of the current server invalid; nothing without one.
void flushCurrentServerCaches();
// getZorvoMenuItems of the current server: the library items it gets; 0 without one.
int currentServerZorvoMenuItems();
