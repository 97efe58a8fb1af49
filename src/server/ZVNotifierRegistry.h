// ZVNotifierRegistry: the ordered (event mask, target) records through which
// the player, list and menu models announce their events.
//
// Targets are not owned: each is held by a QPointer, so a target that is gone
// is skipped and its record dropped, even if it never unregistered.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

// The untyped records; ZVNotifierRegistry below adds the announce interface.
class ZVNotifierList {
public:
    class _notifier_struct {
    public:
        _notifier_struct(uint32_t mask, QObject* target) : mask_(mask), target_(target) {}
        uint32_t mask() const { return mask_; }
        void setMask(uint32_t mask) { mask_ = mask; }
        QObject* target() const { return target_.data(); }
        void setTarget(QObject* target) { target_ = target; }

    private:
        uint32_t mask_;
        QPointer<QObject> target_;
    };

    // Nothing for no target. A target already registered gets the bits added
    // to its mask (registering never removes a bit); otherwise a record is appended.
    void registerNotifier(QObject* target, uint32_t events);
    // Removes the target's record; nothing when it has none.
    void unregisterNotifiersForTarget(const QObject* target);

    // A copy of the records of live targets whose mask shares a bit with the
    // event word, in registration order.
    std::vector<_notifier_struct> recordsFor(uint32_t events) const;
    // The target's mask, 0 when it is not registered.
    uint32_t maskFor(const QObject* target) const;
    int count() const;  // live targets only
    void clear();

private:
    void dropGone();
    std::vector<_notifier_struct> records_;
};

// A registry whose targets implement the announce interface Announce
// (an interface of virtuals that do nothing unless a target overrides them).
template <class Announce>
class ZVNotifierRegistry {
public:
    // Called once for each event bit of the word that is announced.
    using Call = std::function<void(Announce& target, uint32_t bit)>;

    template <class T>
    void registerNotifier(T* target, uint32_t events)
    {
        static_assert(std::is_base_of_v<QObject, T> && std::is_base_of_v<Announce, T>,
                      "a notifier target is a QObject that implements the announce interface");
        list_.registerNotifier(target, events);
    }
    void unregisterNotifiersForTarget(const QObject* target) { list_.unregisterNotifiersForTarget(target); }

    // Walks a copy of the records, so targets may register or unregister while
    // they are called. Every record whose mask shares a bit with the word has
    // its target called for each bit of the word (the mask selects the record,
    // the word decides the calls): first the single bits named in order, then
    // the others from the lowest up. A target destroyed meanwhile is skipped.
    void announce(uint32_t events, const Call& call, std::initializer_list<uint32_t> order = {}) const
    {
        const std::vector<uint32_t> bits = bitsInOrder(events, order);
        for (const auto& record : list_.recordsFor(events)) {
            QPointer<QObject> target(record.target());
            for (const uint32_t bit : bits) {
                if (!target)
                    break;
                if (auto* announce = dynamic_cast<Announce*>(target.data()))
                    call(*announce, bit);
            }
        }
    }

    uint32_t maskFor(const QObject* target) const { return list_.maskFor(target); }
    int count() const { return list_.count(); }
    void clear() { list_.clear(); }

private:
    static std::vector<uint32_t> bitsInOrder(uint32_t events, std::initializer_list<uint32_t> order)
    {
        std::vector<uint32_t> bits;
        uint32_t rest = events;
        for (const uint32_t bit : order) {
            if (bit && (rest & bit) == bit) {
                bits.push_back(bit);
                rest &= ~bit;
            }
        }
        for (uint32_t bit = 1; rest; bit <<= 1) {
            if (rest & bit) {
                bits.push_back(bit);
                rest &= ~bit;
            }
        }
        return bits;
    }

    ZVNotifierList list_;
};
