// onMainThread: runs a function on the main thread and answers its result;
// another thread waits for it, the main thread runs it at once.
#pragma once

#include <QCoreApplication>
#include <QThread>

#include <type_traits>
#include <utility>

template <typename F>
auto onMainThread(F&& fn) -> decltype(fn())
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return fn();
    using R = decltype(fn());
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(app, std::forward<F>(fn), Qt::BlockingQueuedConnection);
    } else {
        R result{};
        QMetaObject::invokeMethod(app, [&] { result = fn(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}
