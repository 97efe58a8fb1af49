// ScanDouble: the library scan of the loopback server double. "rescan",
// "rescan playlists" and "wipecache" start a scan, "abortscan" ends it, and
// "rescanprogress" reports it as a real server does: "rescan" 1 with
// "totaltime", "steps" (the steps reached so far, the running one last) and
// each step's percentage (ids and figures may be texts), or "rescan" 0.
// Answered over Cometd and JSON-RPC alike. A scan runs on the shared clock
// through its steps; a step may be scripted never to end.
#pragma once

#include "CometdDouble.h"
#include "JsonRpcDouble.h"
#include "Value.h"

#include <QList>
#include <QString>

#include <limits>

class ScanDouble {
public:
    struct Step {
        QString name;
        double seconds;  // how long the step runs; infinity: it never ends
    };
    static constexpr double kForever = std::numeric_limits<double>::infinity();

    ScanDouble(CometdDouble& cometd, JsonRpcDouble& jsonrpc);

    // The steps of each kind of scan ("rescan", "playlists", "wipecache").
    void setSteps(const QString& kind, const QList<Step>& steps);
    // A "rescanprogress" reply of this form replaces the real one (null: the real one again).
    void setReplyOverride(const Value& reply) { override_ = reply; }

    bool isScanning() const;
    QString runningKind() const { return isScanning() ? kind_ : QString(); }
    int scansStarted() const { return started_; }
    int aborts() const { return aborts_; }
    int progressQueries() const { return queries_; }
    // What "rescanprogress" answers now.
    Dict progress() const;

private:
    Value answer(const List& words);
    void start(const QString& kind);
    double elapsed() const;
    const QList<Step>& steps() const;

    QHash<QString, QList<Step>> steps_;
    QString kind_;
    double startedAt_ = -1;
    bool running_ = false;
    int started_ = 0;
    int aborts_ = 0;
    int queries_ = 0;
    Value override_;
};
