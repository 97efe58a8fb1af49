/*
 * Runs property animations from one shared engine. A block is pushed on a stack of open
 * transactions, setters add tracks to the top one, and committing turns it into a running group
 * driven by a repeating Scheduler task. Each tick works out the eased progress, steps the live
 * tracks, and then finishes and reports the groups that have ended. A new change to a property
 * takes over the older track for it, so two tracks never drive the same property of one object.
 */
#include "Animation.h"

#include "Scheduler.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr double kFrame = 1.0 / 60.0;

struct Track {
    QPointer<QObject> target;
    // Tells a track made without a target, which stays alive, from one whose target has been
    // destroyed, which must not be stepped again.
    bool hadTarget = false;
    int property = 0;
    Animation::Step step;
    std::function<void()> finish;
    bool done = false;
    bool takenOver = false;

    bool alive() const { return !done && (!hadTarget || target); }
};

struct Transaction {
    QString name;
    Animation::Options options;
    Animation::Completion completion;
    std::vector<std::shared_ptr<Track>> tracks;
};

struct Running {
    double start = 0;
    double duration = 0;
    Animation::Curve curve = Animation::Curve::EaseInOut;
    Animation::Completion completion;
    std::vector<std::shared_ptr<Track>> tracks;

    // Only a block whose every property was taken over reports an unfinished run.
    bool finished() const
    {
        // With three tracks of which two were taken over, the run still counts as finished. So
        // does a block without tracks, or one whose target was destroyed.
        return tracks.empty() || !std::all_of(tracks.begin(), tracks.end(), [](const auto& t) { return t->takenOver; });
    }
};

class Engine : public QObject {
public:
    static Engine& shared()
    {
        static Engine* e = new Engine();  // lives for the process
        return *e;
    }

    std::vector<Transaction> open;
    std::vector<std::shared_ptr<Running>> running;
    bool instant = false;
    bool enabled = true;

    // A block with neither duration nor delay does not collect, so its changes are applied
    // directly by the caller.
    bool collecting() const
    {
        if (open.empty() || instant || !enabled)
            return false;
        const auto& o = open.back().options;
        return o.duration > 0 || o.delay > 0;
    }

    // Running tracks are marked rather than erased, because a tick may be looping over them and
    // finished() needs to count them. Tracks in open blocks have not started and can simply be
    // removed.
    void takeOver(QObject* target, int property)
    {
        for (auto& r : running) {
            for (auto& t : r->tracks) {
                if (!t->done && t->target == target && t->property == property) {
                    t->done = true;
                    t->takenOver = true;
                }
            }
        }
        for (auto& tx : open) {
            std::erase_if(tx.tracks, [&](const auto& t) { return t->target == target && t->property == property; });
        }
    }

    // Closes the innermost block; without an open one it does nothing. The block is popped before
    // any callback runs, so a completion can open blocks of its own. A block without tracks but
    // with a duration or delay still runs, and its completion comes when that time is over.
    void commitTop()
    {
        if (open.empty())
            return;
        Transaction tx = std::move(open.back());
        open.pop_back();
        if (tx.tracks.empty() && tx.options.delay <= 0 && tx.options.duration <= 0) {
            if (tx.completion)
                tx.completion(true);
            return;
        }
        auto r = std::make_shared<Running>();
        r->start = Scheduler::instance().now() + std::max(0.0, tx.options.delay);
        r->duration = std::max(0.0, tx.options.duration);
        r->curve = tx.options.curve;
        r->completion = std::move(tx.completion);
        r->tracks = std::move(tx.tracks);
        if (instant || !enabled) {
            finishNow(r);
            return;
        }
        running.push_back(r);
        arm();
    }

    // Jumps each live track to its end state, then runs the completion once all of them are there.
    // Taken-over tracks are skipped, so they cannot overwrite the newer value.
    void finishNow(const std::shared_ptr<Running>& r)
    {
        for (const auto& t : r->tracks) {
            if (!t->alive())
                continue;
            t->step(1.0);
            t->done = true;
            if (t->finish)
                t->finish();
        }
        if (r->completion)
            r->completion(r->finished());
    }

    // Keeps one frame task for all groups, and only while there are any. The pending check avoids
    // scheduling it again at each commit.
    void arm()
    {
        const QString name = QStringLiteral("frame");
        if (running.empty()) {
            Scheduler::instance().cancel(this, name);
            return;
        }
        if (!Scheduler::instance().isPending(this, name))
            Scheduler::instance().every(this, name, kFrame, [this] { tick(); });
    }

    void tick()
    {
        const double now = Scheduler::instance().now();
        std::vector<std::shared_ptr<Running>> ended;
        // Steps and completions may start or take over animations: work on a copy.
        const auto current = running;
        for (const auto& r : current) {
            // The small tolerance absorbs rounding in the clock sums, so a group does not start a
            // frame late.
            if (now + 1e-9 < r->start)
                continue;
            // Started at 2.0 with duration 0.5, a group at time 2.25 has raw 0.5, which EaseIn
            // turns into 0.25. A zero duration goes straight to 1 and avoids dividing by zero.
            const double raw = r->duration <= 0 ? 1.0 : std::clamp((now - r->start) / r->duration, 0.0, 1.0);
            const double p = Animation::ease(r->curve, raw);
            for (const auto& t : r->tracks) {
                if (t->alive())
                    t->step(p);
            }
            if (raw >= 1.0 - 1e-9)
                ended.push_back(r);
        }
        // Ended groups leave the list before any callback runs, so runningCount and hasTrack no
        // longer include them there.
        for (const auto& r : ended)
            std::erase(running, r);
        for (const auto& r : ended) {
            for (const auto& t : r->tracks) {
                if (!t->alive())
                    continue;
                t->done = true;
                if (t->finish)
                    t->finish();
            }
        }
        // Comes before the completions: one that commits a new animation arms the task again, and
        // that must not be undone.
        arm();
        for (const auto& r : ended) {
            if (r->completion)
                r->completion(r->finished());
        }
    }

    void finishAll()
    {
        // Works on a copy with the list already cleared, so animations committed by a completion
        // do not disturb the loop.
        const auto all = running;
        running.clear();
        for (const auto& r : all)
            finishNow(r);
        arm();
    }
};
}

void Animation::animate(double duration, const std::function<void()>& changes, Completion completion)
{
    Options o;
    o.duration = duration;
    animate(o, changes, std::move(completion));
}

void Animation::animate(const Options& options, const std::function<void()>& changes, Completion completion)
{
    Engine& e = Engine::shared();
    // Uses just the options given here; unlike begin, it inherits nothing from an enclosing block.
    e.open.push_back(Transaction{QString(), options, std::move(completion), {}});
    if (changes)
        changes();
    e.commitTop();
}

void Animation::begin(const QString& name)
{
    Engine& e = Engine::shared();
    Options o;
    // A nested block starts from the settings of the one around it.
    if (!e.open.empty())
        o = e.open.back().options;
    e.open.push_back(Transaction{name, o, {}, {}});
}

void Animation::setDuration(double seconds)
{
    Engine& e = Engine::shared();
    // An infinite or NaN value becomes 0, and so does a negative one. Outside a block the call is
    // ignored.
    if (!e.open.empty())
        e.open.back().options.duration = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
}

void Animation::setDelay(double seconds)
{
    Engine& e = Engine::shared();
    if (!e.open.empty())
        e.open.back().options.delay = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
}

void Animation::setCurve(Curve curve)
{
    Engine& e = Engine::shared();
    if (!e.open.empty())
        e.open.back().options.curve = curve;
}

void Animation::setBeginsFromCurrentState(bool fromCurrent)
{
    Engine& e = Engine::shared();
    if (!e.open.empty())
        e.open.back().options.beginFromCurrentState = fromCurrent;
}

void Animation::setCompletion(Completion completion)
{
    Engine& e = Engine::shared();
    if (!e.open.empty())
        e.open.back().completion = std::move(completion);
}

void Animation::commit() { Engine::shared().commitTop(); }

void Animation::setInstant(bool instant)
{
    Engine& e = Engine::shared();
    e.instant = instant;
    if (instant)
        e.finishAll();
}

bool Animation::isInstant() { return Engine::shared().instant; }

// Affects later changes and commits; groups already running go on to their end.
void Animation::setEnabled(bool enabled) { Engine::shared().enabled = enabled; }

bool Animation::areEnabled() { return Engine::shared().enabled; }

bool Animation::isCollecting() { return Engine::shared().collecting(); }

int Animation::runningCount() { return int(Engine::shared().running.size()); }

bool Animation::addTrack(QObject* target, int property, Step step, std::function<void()> finish)
{
    Engine& e = Engine::shared();
    // Done even when the change will not be animated, since an older track would otherwise
    // overwrite the value the caller is about to set.
    e.takeOver(target, property);
    if (!e.collecting() || !step)
        return false;
    auto t = std::make_shared<Track>();
    t->target = target;
    t->hadTarget = target != nullptr;
    t->property = property;
    t->step = std::move(step);
    t->finish = std::move(finish);
    // A delayed change shows its start state until the delay has passed.
    t->step(0.0);
    e.open.back().tracks.push_back(std::move(t));
    return true;
}

void Animation::cancelTrack(QObject* target, int property) { Engine::shared().takeOver(target, property); }

// Looks at committed groups alone; a track in a block that is still open is not found.
bool Animation::hasTrack(QObject* target, int property)
{
    for (const auto& r : Engine::shared().running) {
        for (const auto& t : r->tracks) {
            if (t->alive() && t->target == target && t->property == property)
                return true;
        }
    }
    return false;
}

double Animation::ease(Curve curve, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case Curve::Linear:
        return t;
    case Curve::EaseIn:
        return t * t;
    case Curve::EaseOut:
        return 1.0 - (1.0 - t) * (1.0 - t);
    case Curve::EaseInOut:
        // Two parabolas that meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
        return t < 0.5 ? 2 * t * t : 1.0 - 2 * (1.0 - t) * (1.0 - t);
    }
    return t;
}
