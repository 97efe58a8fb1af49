// Action: what a control or bar item calls when an event happens: a member
// function (or a named function) bound to a target. Two actions with the same
// target and function are the same action, so adding one twice keeps one.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstring>
#include <functional>
#include <type_traits>
#include <typeinfo>

class Event;

class Action {
public:
    using Fn = std::function<void(QObject* sender, const Event* event)>;

    Action() = default;

    template <typename T, typename C>
    Action(T* target, void (C::*method)()) : target_(target), hadTarget_(true), id_(idOf(method))
    {
        static_assert(std::is_base_of_v<C, T>, "the method belongs to the target's class");
        C* receiver = target;
        fn_ = [receiver, method](QObject*, const Event*) { (receiver->*method)(); };
    }
    // The sender is handed over when it is of the method's argument type, else none.
    template <typename T, typename C, typename S>
    Action(T* target, void (C::*method)(S*)) : target_(target), hadTarget_(true), id_(idOf(method))
    {
        static_assert(std::is_base_of_v<C, T>, "the method belongs to the target's class");
        C* receiver = target;
        fn_ = [receiver, method](QObject* sender, const Event*) { (receiver->*method)(dynamic_cast<S*>(sender)); };
    }
    template <typename T, typename C, typename S>
    Action(T* target, void (C::*method)(S*, const Event*)) : target_(target), hadTarget_(true), id_(idOf(method))
    {
        static_assert(std::is_base_of_v<C, T>, "the method belongs to the target's class");
        C* receiver = target;
        fn_ = [receiver, method](QObject* sender, const Event* e) { (receiver->*method)(dynamic_cast<S*>(sender), e); };
    }
    // A function under a name: the name is its identity for this target.
    Action(QObject* target, const QString& name, Fn fn)
        : target_(target), hadTarget_(target != nullptr), id_(name.toUtf8()), fn_(std::move(fn))
    {
    }

    bool isValid() const { return fn_ && (!hadTarget_ || target_); }
    explicit operator bool() const { return isValid(); }
    QObject* target() const { return target_.data(); }
    QByteArray identity() const { return id_; }
    bool sameAs(const Action& other) const { return target_ == other.target_ && id_ == other.id_ && hadTarget_ == other.hadTarget_; }
    bool operator==(const Action& other) const { return sameAs(other); }

    void operator()(QObject* sender, const Event* event = nullptr) const
    {
        if (isValid())
            fn_(sender, event);
    }

private:
    template <typename M>
    static QByteArray idOf(M method)
    {
        QByteArray bytes(int(sizeof(M)), '\0');
        std::memcpy(bytes.data(), &method, sizeof(M));
        return QByteArray(typeid(M).name()) + ':' + bytes.toHex();
    }

    QPointer<QObject> target_;
    bool hadTarget_ = false;
    QByteArray id_;
    Fn fn_;
};
