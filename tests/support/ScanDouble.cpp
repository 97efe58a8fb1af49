/*
 * Simulates a scan without any timer: starting one records its kind and the clock, and each
 * question works out the state from the seconds gone since. Cometd and JSON-RPC share one
 * answering method, so a scan started over one is seen over the other. Commands it does not know
 * get a null Value.
 */
#include "ScanDouble.h"

#include "Scheduler.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kRescan = QStringLiteral("rescan");
const QString kPlaylists = QStringLiteral("playlists");
const QString kWipecache = QStringLiteral("wipecache");

QString clockText(double seconds)
{
    // Fractions are cut off: 3725.9 gives "01:02:05".
    const qint64 s = qint64(seconds);
    return QStringLiteral("%1:%2:%3").arg(s / 3600, 2, 10, QChar(u'0')).arg((s / 60) % 60, 2, 10, QChar(u'0')).arg(s % 60, 2, 10, QChar(u'0'));
}
}

ScanDouble::ScanDouble(CometdDouble& cometd, JsonRpcDouble& jsonrpc)
{
    steps_.insert(kRescan, {{QStringLiteral("discovering_files"), 4}, {QStringLiteral("scanning_new_files"), 10}, {QStringLiteral("dbOptimize"), 2}});
    steps_.insert(kPlaylists, {{QStringLiteral("playlist"), 15}});
    steps_.insert(kWipecache, {{QStringLiteral("directory"), 5}, {QStringLiteral("scanning_new_files"), 20}, {QStringLiteral("precacheArtwork"), 5}});
    auto respond = [this](const QString&, const List& words) { return answer(words); };
    cometd.addResponder(respond);
    jsonrpc.addResponder(respond);
}

void ScanDouble::setSteps(const QString& kind, const QList<Step>& steps) { steps_.insert(kind, steps); }

const QList<ScanDouble::Step>& ScanDouble::steps() const
{
    // Static because a reference is returned, also for a kind without steps.
    static const QList<Step> none;
    const auto it = steps_.constFind(kind_);
    return it == steps_.constEnd() ? none : *it;
}

double ScanDouble::elapsed() const { return Scheduler::instance().now() - startedAt_; }

bool ScanDouble::isScanning() const
{
    // running_ stays set when a scan runs out; the clock decides. A step of infinite length makes
    // the total infinite, so only an abort or another start ends that scan.
    if (!running_)
        return false;
    double total = 0;
    for (const Step& s : steps())
        total += s.seconds;
    return elapsed() < total;
}

void ScanDouble::start(const QString& kind)
{
    kind_ = kind;
    // A start during a scan replaces it and begins again at the first step.
    startedAt_ = Scheduler::instance().now();
    running_ = true;
    ++started_;
}

Dict ScanDouble::progress() const
{
    if (!isScanning())
        return Dict{{kRescan, 0}};
    const double at = elapsed();
    Dict d{{kRescan, 1}, {QStringLiteral("totaltime"), clockText(at)}};
    QStringList reached;
    double begin = 0;
    for (const Step& s : steps()) {
        reached << s.name;
        // With the default rescan at 9 s, discovering_files (4 s) is at 100 and scanning_new_files
        // at (9 - 4) / 10, sent as "50"; dbOptimize is not listed yet. A step that never ends
        // stays at 0.
        const double done = std::clamp((at - begin) / s.seconds, 0.0, 1.0);
        if (at < begin + s.seconds) {
            // The running step's figure comes as a text, as many of a server's figures do.
            d.insert(s.name, QString::number(std::lround(done * 100)));
            break;
        }
        d.insert(s.name, 100);
        begin += s.seconds;
    }
    d.insert(QStringLiteral("steps"), reached.join(u','));
    d.insert(QStringLiteral("info"), QStringLiteral("/music/scan"));
    return d;
}

Value ScanDouble::answer(const List& words)
{
    if (words.isNull() || words.isEmpty())
        return Value();
    const QString command = words.at(0).toString();
    if (command == QLatin1String("rescanprogress")) {
        // Counted even when an override gives the reply.
        ++queries_;
        return override_.isNull() ? Value(progress()) : override_;
    }
    if (command == kRescan) {
        const bool playlists = words.size() > 1 && words.at(1).toString() == kPlaylists;
        // "rescan ?" only asks, so it has to return before start() is reached.
        if (words.size() > 1 && words.at(1).toString() == QLatin1String("?"))
            return Dict{{kRescan, isScanning() ? 1 : 0}};
        start(playlists ? kPlaylists : kRescan);
        return Dict();
    }
    if (command == kWipecache) {
        start(kWipecache);
        return Dict();
    }
    if (command == QLatin1String("abortscan")) {
        ++aborts_;
        running_ = false;
        return Dict();
    }
    return Value();
}
