/*
 * Turns a finished call's kind into its error text. Three kinds insert detail and one inserts the
 * HTTP status, while pending, successful and cancelled calls give an empty string.
 */
#include "ZVRequestOutcome.h"

#include "Log.h"

QString ZVRequestOutcome::text() const
{
    switch (kind) {
    case Kind::CannotConnect:
        return QStringLiteral("[CONN] Cannot connect to server.");
    case Kind::ConnectError:
        return QStringLiteral("[CONN] Connect error.");
    case Kind::HttpStatus:
        // With httpStatus 503 this reads "[CONN] Connect error, code 503."; detail plays no part.
        return QStringLiteral("[CONN] Connect error, code %1.").arg(httpStatus);
    case Kind::UnexpectedResponse:
        return fillTemplate(QStringLiteral("[CONN] Unexpected response '%@'."), {detail});
    case Kind::ReplyError:
        return QStringLiteral("[ERR]");
    case Kind::ServerError:
        return fillTemplate(QStringLiteral("[SERVER] Server returned Error: %@"), {detail});
    case Kind::UnexpectedList:
        return fillTemplate(QStringLiteral("[LIST] Unexpected response '%@'."), {detail});
    case Kind::Pending:
    case Kind::Success:
    case Kind::Cancelled:
        break;
    }
    return QString();
}
