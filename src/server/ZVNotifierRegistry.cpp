/*
 * Keeps the ordered records behind the notifier registries. Registering and unregistering first
 * drop records whose target has been destroyed; the const queries leave such records in place and
 * skip them.
 */
#include "ZVNotifierRegistry.h"

#include <algorithm>

void ZVNotifierList::dropGone()
{
    // A freed target's address may come back as a new object: its old record must not match it.
    records_.erase(std::remove_if(records_.begin(), records_.end(), [](const _notifier_struct& r) { return !r.target(); }),
                   records_.end());
}

void ZVNotifierList::registerNotifier(QObject* target, uint32_t events)
{
    if (!target)
        return;
    dropGone();
    for (auto& record : records_) {
        if (record.target() == target) {
            // Merging keeps the target's place in the order: mask 1 registered again with events 4
            // becomes 5.
            record.setMask(record.mask() | events);
            return;
        }
    }
    records_.emplace_back(events, target);
}

void ZVNotifierList::unregisterNotifiersForTarget(const QObject* target)
{
    dropGone();
    if (!target)
        return;
    // One erase is enough, because registerNotifier() never appends a second record for a live
    // target.
    const auto it = std::find_if(records_.begin(), records_.end(),
                                 [target](const _notifier_struct& r) { return r.target() == target; });
    if (it != records_.end())
        records_.erase(it);
}

std::vector<ZVNotifierList::_notifier_struct> ZVNotifierList::recordsFor(uint32_t events) const
{
    std::vector<_notifier_struct> out;
    for (const auto& record : records_) {
        if (record.target() && (record.mask() & events))
            out.push_back(record);
    }
    return out;
}

uint32_t ZVNotifierList::maskFor(const QObject* target) const
{
    for (const auto& record : records_) {
        // A null target must not match: a record whose target is gone also reads as null.
        if (target && record.target() == target)
            return record.mask();
    }
    return 0;
}

int ZVNotifierList::count() const
{
    return int(std::count_if(records_.begin(), records_.end(), [](const _notifier_struct& r) { return r.target() != nullptr; }));
}

void ZVNotifierList::clear() { records_.clear(); }
