// ZVRequestOutcome: how one call of a request ended, as a kind, the HTTP
// status and a detail, and the bracketed text its error action hears.
#pragma once

#include <QString>

struct ZVRequestOutcome {
    enum class Kind {
        Pending,             // nothing has ended yet
        Success,             // the success action (or feedback) was given the reply
        CannotConnect,       // no transfer could be started
        ConnectError,        // the transfer failed (refused, dropped, timed out, challenge cancelled)
        HttpStatus,          // the server answered a status other than 200
        UnexpectedResponse,  // the reply was not what the request reads
        ReplyError,          // a JSON-RPC "error", or bytes that are no image
        ServerError,         // a Cometd acknowledgement that was not successful
        UnexpectedList,      // a list page without the data or items a paged loader reads
        Cancelled,           // cancelled before it ended
    };

    Kind kind = Kind::Pending;
    int httpStatus = 0;  // the status received, 0 when none came
    QString detail;      // the reply text, the server's error or the network error, for the texts and the log

    bool isError() const { return kind != Kind::Pending && kind != Kind::Success && kind != Kind::Cancelled; }
    // "[CONN] Cannot connect to server.", "[CONN] Connect error.", "[CONN] Connect error, code %d.",
    // "[CONN] Unexpected response '%@'.", "[ERR]", "[SERVER] Server returned Error: %@",
    // "[LIST] Unexpected response '%@'."; empty otherwise.
    QString text() const;

    static ZVRequestOutcome success(int status = 200) { return {Kind::Success, status, QString()}; }
    static ZVRequestOutcome cannotConnect(const QString& why) { return {Kind::CannotConnect, 0, why}; }
    static ZVRequestOutcome connectError(const QString& why, int status = 0) { return {Kind::ConnectError, status, why}; }
    static ZVRequestOutcome httpStatusError(int status) { return {Kind::HttpStatus, status, QString()}; }
    static ZVRequestOutcome unexpected(const QString& reply, int status = 200) { return {Kind::UnexpectedResponse, status, reply}; }
    static ZVRequestOutcome replyError(const QString& detail = QString(), int status = 200) { return {Kind::ReplyError, status, detail}; }
    static ZVRequestOutcome serverError(const QString& error, int status = 200) { return {Kind::ServerError, status, error}; }
    static ZVRequestOutcome unexpectedList(const QString& message) { return {Kind::UnexpectedList, 200, message}; }
};
