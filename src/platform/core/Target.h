// Target: a callback bound to a context object; once the context is
// destroyed the callback is dropped and never called.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

template <typename... Args>
class Target {
public:
    using Fn = std::function<void(Args...)>;

    Target() = default;
    Target(std::nullptr_t) {}
    Target(QObject* context, Fn fn) : context_(context), bound_(context != nullptr), fn_(std::move(fn)) {}

    // True while there is a callback whose context (if any) still exists.
    bool isValid() const { return fn_ && (!bound_ || context_); }
    explicit operator bool() const { return isValid(); }
    QObject* context() const { return context_.data(); }
    bool isBoundTo(const QObject* o) const { return bound_ && context_ == o; }

    void operator()(Args... args) const
    {
        if (isValid())
            fn_(std::forward<Args>(args)...);
    }
    void reset()
    {
        fn_ = nullptr;
        context_.clear();
        bound_ = false;
    }

private:
    QPointer<QObject> context_;
    bool bound_ = false;
    Fn fn_;
};
