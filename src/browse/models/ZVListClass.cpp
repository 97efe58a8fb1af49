/*
 * Holds what the lists of one kind share: the master it owns, the registry of listeners and the
 * name of the file the master is stored in. A list reports a change through notify, which turns
 * its state into announcements about the master. storeList writes the master's encoded items, and
 * reloadList reads them back and checks them without touching the master.
 */
#include "ZVListClass.h"

#include "AppDelegate.h"
#include "Log.h"
#include "PropertyList.h"
#include "ZVBaseList.h"

#include <algorithm>

ZVListClass::ZVListClass(const QString& listStoreFileName) : fileName_(listStoreFileName) {}

ZVListClass::~ZVListClass() = default;

ZVListClass& ZVListClass::plain()
{
    static auto* dummy = new ZVListClass(QStringLiteral("Dummy"));
    return *dummy;
}

// A previous master is destroyed at once, unlike in releaseMaster, so a master must not cause its
// own replacement from within its methods.
void ZVListClass::setMasterList(std::unique_ptr<ZVBaseList> master) { master_ = std::move(master); }

void ZVListClass::releaseMaster()
{
    if (!master_)
        return;
    // The master may be the one calling: it goes once this pass is over.
    ZVBaseList* old = master_.release();
    // master_ is already empty here, so whatever cancel() sets off finds no master in this class.
    old->cancel();
    old->deleteLater();
}

void ZVListClass::notify(ZVBaseList* list)
{
    if (!list)
        return;
    // Only the state comes from the calling list; listeners are handed the master, even when
    // another list reported.
    const uint32_t state = uint32_t(list->state());
    ZVBaseList* master = masterList();
    registry_.announce(
        state,
        [master](ListAnnounce& target, uint32_t bit) {
            if (bit == ListEvent::ListNew)
                target.announceListNew(master);
            else if (bit == ListEvent::ListComplete)
                target.announceListComplete(master);
        },
        {ListEvent::ListNew, ListEvent::ListComplete});
}

bool ZVListClass::storeList()
{
    if (!master_)
        return false;
    const std::optional<QByteArray> data = master_->encodeList();
    // When encoding fails nothing is written, and an earlier file stays as it was.
    return data && AppDelegate::shared().writeApplicationData(*data, fileName_);
}

std::optional<List> ZVListClass::reloadList() const
{
    const std::optional<QByteArray> data = AppDelegate::shared().applicationDataFromFile(fileName_);
    if (!data) {
        Log::line(QStringLiteral("Data file not returned."));
        return std::nullopt;
    }
    bool ok = false;
    const Value value = PropertyList::read(*data, &ok);
    // Damaged data and data that is no array both end as a null list; ok tells them apart for the
    // log line.
    const List items = ok ? value.toList() : List::null();
    if (items.isNull()) {
        Log::line(fillTemplate(QStringLiteral("Plist not returned, error: %@"), {ok ? QStringLiteral("no array of items in ") + fileName_ : QStringLiteral("damaged ") + fileName_}));
        return std::nullopt;
    }
    // A file of something else than server items is not ours to show.
    if (!std::all_of(items.begin(), items.end(), [](const Value& item) { return item.isDict(); })) {
        // One item of another kind rejects the whole file, so the caller gets the stored items
        // complete or not at all.
        Log::line(fillTemplate(QStringLiteral("Plist not returned, error: %@"), {QStringLiteral("items that are no dictionaries in ") + fileName_}));
        return std::nullopt;
    }
    return items;
}

void ZVListClass::resetForTests()
{
    master_.reset();
    registry_.clear();
}
