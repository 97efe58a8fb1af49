// What the gesture table (BVTableView) tells its delegate beyond the
// platform's table delegate. Each operation is an interface of its own: the
// table sends it only to a delegate that implements it, and skips it otherwise.
#pragma once

#include "Event.h"
#include "IndexPath.h"

class QObject;

// At the start of every touch, before the table handles it.
class BVHitNotification {
public:
    virtual ~BVHitNotification() = default;
    virtual void hitNotification(const TouchSet& touches, const Event& event) = 0;
};

// A finger held still on a row for the hold delay.
class BVDirectPlay {
public:
    virtual ~BVDirectPlay() = default;
    virtual void directPlayWithIndexPath(const IndexPath& indexPath) = 0;
};

// Asked before a swipe is acted on; false vetoes it.
class BVWillSwipe {
public:
    virtual ~BVWillSwipe() = default;
    virtual bool willSwipe(int direction, const Event& event) = 0;
};

// A rightward swipe: go back one screen.
class BVBackOut {
public:
    virtual ~BVBackOut() = default;
    virtual void backOut() = 0;
};

// A leftward swipe (the sender is the table) or the Now Playing shortcut.
class BVShowNowPlaying {
public:
    virtual ~BVShowNowPlaying() = default;
    virtual void showNowPlaying(QObject* sender) = 0;
};
