/*
 * Builds the recursive lock from an owner and a depth; mutex_ guards just these two and is held
 * briefly, while waiters sleep on free_ until the depth is zero.
 */
#include "StreamerLock.h"

void StreamerLock::lock()
{
    std::unique_lock l(mutex_);
    const auto me = std::this_thread::get_id();
    if (depth_ > 0 && owner_ == me) {
        ++depth_;
        return;
    }
    free_.wait(l, [this] { return depth_ == 0; });
    owner_ = me;
    depth_ = 1;
}

void StreamerLock::unlock()
{
    std::lock_guard l(mutex_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id())
        return;
    if (--depth_ == 0) {
        owner_ = std::thread::id();
        free_.notify_one();
    }
}

bool StreamerLock::heldByThisThread() const
{
    std::lock_guard l(mutex_);
    return depth_ > 0 && owner_ == std::this_thread::get_id();
}

int StreamerLock::releaseAll()
{
    std::lock_guard l(mutex_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id())
        return 0;
    // A depth of 3 is answered as 3, and reacquire(3) restores it, so the outer unlock() calls
    // still match. A non-holder gets 0, which reacquire() ignores.
    const int held = depth_;
    depth_ = 0;
    owner_ = std::thread::id();
    free_.notify_one();
    return held;
}

void StreamerLock::reacquire(int depth)
{
    if (depth <= 0)
        return;
    std::unique_lock l(mutex_);
    free_.wait(l, [this] { return depth_ == 0; });
    owner_ = std::this_thread::get_id();
    depth_ = depth;
}
