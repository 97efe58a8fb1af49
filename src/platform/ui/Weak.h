// Weak: a reference to an interface (a delegate, a data source) that reads as
// none once the object behind it, when it is a QObject, is destroyed; and the
// objects of a list of guarded pointers that are still there.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

template <typename T>
class Weak {
public:
    Weak() = default;
    Weak(T* p) { reset(p); }

    void reset(T* p)
    {
        ptr_ = p;
        guard_ = dynamic_cast<QObject*>(p);
        guarded_ = guard_ != nullptr;
    }
    T* get() const
    {
        if (guarded_ && !guard_)
            return nullptr;
        return ptr_;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* ptr_ = nullptr;
    QPointer<QObject> guard_;
    bool guarded_ = false;
};

// The objects that still exist, in the list's order.
template <typename T>
QList<T*> liveObjects(const QList<QPointer<T>>& list)
{
    QList<T*> out;
    for (const QPointer<T>& p : list) {
        if (p)
            out.append(p.data());
    }
    return out;
}
