// The addresses of server paths (icons, covers) on the current server, for
// callers that do not deal with the server model otherwise.
#pragma once

#include <QString>

// The path resolved against the current server's base address, as an
// absolute text; an absolute address stays; unchanged without a current server.
QString resolvedOnCurrentServer(const QString& path);
