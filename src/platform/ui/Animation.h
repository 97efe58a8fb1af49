// Animation: view property changes made inside a block or between begin and
// commit move from the old to the new value over a duration, after a delay,
// along a curve, then report completion. All timing runs on the Scheduler;
// one switch (setInstant) makes every animation complete at once, for tests.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class Animation {
public:
    enum class Curve { EaseInOut, EaseIn, EaseOut, Linear };
    using Completion = std::function<void(bool finished)>;

    struct Options {
        double duration = 0.2;
        double delay = 0;
        Curve curve = Curve::EaseInOut;
        bool beginFromCurrentState = false;
    };

    // animateWithDuration:animations:completion:
    static void animate(double duration, const std::function<void()>& changes, Completion completion = {});
    static void animate(const Options& options, const std::function<void()>& changes, Completion completion = {});

    // beginAnimations:context: ... commitAnimations; nested blocks keep their own settings.
    static void begin(const QString& name = QString());
    static void setDuration(double seconds);
    static void setDelay(double seconds);
    static void setCurve(Curve curve);
    static void setBeginsFromCurrentState(bool fromCurrent);
    // The did-stop call: finished is false when a later change took every property over.
    static void setCompletion(Completion completion);
    static void commit();

    // Tests: every animation applies its end state and completes synchronously at commit.
    static void setInstant(bool instant);
    static bool isInstant();
    // setAnimationsEnabled: when off, changes in a block apply at once (completion still runs).
    static void setEnabled(bool enabled);
    static bool areEnabled();

    // True while changes are being collected into a timed animation.
    static bool isCollecting();
    static int runningCount();

    // Property tracks, used by the views' setters. The step receives progress
    // 0..1 (already eased); finish runs once the end state is reached or the
    // track is taken over. Returns false when the change is not animated: the
    // caller then applies it directly.
    using Step = std::function<void(double progress)>;
    static bool addTrack(QObject* target, int property, Step step, std::function<void()> finish = {});
    // A direct change of a property stops its running track (the end state is the caller's).
    static void cancelTrack(QObject* target, int property);
    static bool hasTrack(QObject* target, int property);

    static double ease(Curve curve, double t);
};
