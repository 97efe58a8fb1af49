// ZVBaseList: the paged list model behind every browse and menu screen. It
// holds the server items of one query as the server sent them, loads them
// page by page through a ZVCometdLoader, decides on the first reply whether
// the items it already holds (from a disk cache or an earlier load) may stay,
// tracks a load state, tells its target after every change, sorts its items
// off the main thread and cuts them into table sections.
//
// A derived class says what to ask for through the hooks cmdLoadDict,
// setIncrements, loopIdentifier, cacheInfo and its class side (listClass).
// Construction takes two steps, since the hooks are virtual: make the list
// with one of the factories below.
#pragma once

#include "ServerAnnounce.h"
#include "Target.h"
#include "Value.h"
#include "ZVAnnounce.h"
#include "ZVIndexElement.h"
#include "ZVLetterCache.h"
#include "ZVListClass.h"
#include "ZVListSort.h"

#include <QHash>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ZVCometdLoader;
struct ZVSortJob;

// A row of a list's table: its section and its row within the section.
struct ZVListPath {
    int section = -1;
    int row = -1;
    bool isValid() const { return section >= 0 && row >= 0; }
    bool operator==(const ZVListPath& o) const { return section == o.section && row == o.row; }
};

class ZVBaseList : public QObject, public ListAnnounce, public ServerAnnounce {
    Q_OBJECT
public:
    enum State : int32_t { Nothing = 0, Partial = 1, Kept = 2, Complete = 3, Failed = 256 };
    enum Refresh : int32_t { NoRefresh = 0, FullRefresh = 1, FirstPageRefresh = 2 };
    // Called with the list whenever it has news; the context object is the target.
    using Action = Target<ZVBaseList*>;

    ~ZVBaseList() override;

    // --- Construction -------------------------------------------------------------------

    // A list of the query, starting from the given items (or none): it checks
    // the cache's owner, registers as a running task and starts loading.
    template <class L>
    static std::unique_ptr<L> withCriterion(const Dict& criterion, int32_t sort, Action action, int capacity,
                                            const List& items = List::null())
    {
        std::unique_ptr<L> list(new L());
        list->initWithCriterion(criterion, sort, std::move(action), capacity, items);
        return list;
    }
    // With a criterion: the query of withCriterion, without items. Without one:
    // a list that follows the master (no query of its own), in its own order.
    template <class L>
    static std::unique_ptr<L> withMaster(ZVBaseList* master, const Dict& criterion, int32_t sort, Action action, int capacity)
    {
        std::unique_ptr<L> list(new L());
        list->initWithMaster(master, criterion, sort, std::move(action), capacity);
        return list;
    }

    // The master of a list class, made with the items of its cache file unless
    // the current server marks that cache invalid (cacheBit): the class is its
    // target, and it hears the server's invalid-cache and current-server events.
    template <class L>
    static L* createMaster(ZVListClass& listClass, uint32_t cacheBit, int32_t sort, int capacity, bool readCache = true)
    {
        const List cached = readCache && !serverMarksInvalid(cacheBit) ? listClass.reloadList().value_or(List::null()) : List::null();
        ZVListClass* cls = &listClass;
        std::unique_ptr<L> master(new L());
        // The items read from the file are nobody else's: the master holds them without a copy.
        master->initWithCriterion(Dict::null(), sort, Action(cls, [cls](ZVBaseList* l) { cls->notify(l); }), capacity, cached, true);
        L* raw = master.get();
        listClass.setMasterList(std::move(master));
        static_cast<ZVBaseList*>(raw)->registerForServerEvents();
        return raw;
    }
    // Whether the current server marks the cache of that bit invalid.
    static bool serverMarksInvalid(uint32_t cacheBit);

    // --- Hooks of the derived classes -----------------------------------------------------

    // The cache-validity bit of this list: masters answer their class's bit, others 0.
    virtual uint32_t cacheInfo() const { return 0; }
    // The class side: cache name, master and registry.
    virtual ZVListClass& listClass() const { return ZVListClass::plain(); }
    // The server's ignored articles (none without a current server).
    virtual QStringList ignoredarticles() const;

    // --- What the loader calls ----------------------------------------------------------------

    // A pushed reply message: its "data" dictionary to popList; anything else is ignored.
    virtual void popCometdList(const Dict& message);
    // One reply page.
    virtual void popList(const Dict& data);
    // A failure of the loader.
    virtual void popError(const QString& error);

    // --- Control ----------------------------------------------------------------------------

    // 1 full, 2 first page only; ignored while the loader is busy.
    void refreshList(int32_t mode);
    // Stops the sort and the loader and forgets the target: nothing is announced any more.
    void cancel();
    // Empties the items; recordOwner: the current server becomes the cache's owner.
    virtual void clearList(bool recordOwner);
    void clearList() { clearList(false); }

    // ServerAnnounce
    void notifyCacheInvalidated(const Notification& notification) override;
    void notifyServerChange(const Notification& notification) override;
    // ListAnnounce: a following list takes its master's items.
    void announceListNew(ZVBaseList* master) override;

    // --- Sorting and sections -------------------------------------------------------------------

    QString sortKey() const;
    QString indexKey() const;
    QStringList sortArray() const;
    // Sorts a copy off the main thread, then cuts the sections and calls the action.
    void sortList();
    // Sorts the array in place on the calling thread; nothing else.
    void unthreadedSortList(List& items) const;
    // Sections, then the action.
    void finalizeInit();
    virtual void indexMake();
    // The section index titles: the numbered titles or "#", "A" ... "Z".
    virtual QStringList indexArray() const;
    // An alphabetic index over the sections; none unless a list has one.
    virtual std::optional<QList<ZVIndexElement>> metaIndex() const { return std::nullopt; }
    // A letter title whose section holds items.
    bool hasSectionForKey(const QString& title) const;
    // Whether a sort is running now.
    bool isSorting() const { return bool(sortJob_); }

    // Sorts run on a thread pool unless tests route them elsewhere (an empty function restores it).
    using SortExecutor = std::function<void(std::function<void()> job)>;
    static void setSortExecutor(SortExecutor executor);

    // --- Queries of screens and cells --------------------------------------------------------

    int count() const { return theList_.size(); }
    int32_t numentries() const { return numentries_; }
    int32_t state() const { return state_; }
    List theList() const { return theList_; }
    const QList<ZVIndexElement>& indexes() const { return indexes_; }
    QStringList trackIndexArray() const { return trackIndexArray_; }
    int32_t sort() const { return sort_; }
    uint32_t compareOptions() const { return compareOptions_; }
    Dict criterion() const { return criterion_; }
    QString lastError() const { return lastError_; }
    int32_t isRefresh() const { return isRefresh_; }
    bool newRequest() const { return newRequest_; }
    ZVCometdLoader* requestor() const { return requestor_.get(); }

    void setNumentries(int32_t n) { numentries_ = n; }
    void setCriterion(const Dict& criterion) { criterion_ = criterion; }
    void setLastError(const QString& error) { lastError_ = error; }
    void setTarget(Action action) { action_ = std::move(action); }

    // The item at the row, or none.
    virtual Dict entryForRow(int row) const;
    // -1 unless the path names a held item; offset: one special section comes first.
    virtual int rowForIndexPath(const ZVListPath& path, bool offset = false) const;
    Dict entryForIndexPath(const ZVListPath& path, bool offset = false) const;
    // The path of the section that holds the row; an invalid path when none does.
    ZVListPath indexPathForRow(int row, bool offset = false) const;
    // The first item whose "id" equals the id.
    virtual Dict entryForID(const Value& id) const;
    // The user removed that item (ahead of the server's word): it goes, the
    // total drops by one, the sections are cut again and the target hears;
    // the next load shows what the server holds. False when no item has the id.
    bool removeEntryWithID(const Value& id);

    // --- The registry of the class ------------------------------------------------------------

    template <class T>
    void registerMasterNotifier(T* target, uint32_t events)
    {
        listClass().registerMasterNotifier(target, events);
    }
    // Forgets the target when it is the list's own, and removes its record.
    void unregisterNotifiersForTarget(const QObject* target);

    // --- The disk cache -------------------------------------------------------------------------

    // The items as a binary property list, only for a complete list; none otherwise.
    std::optional<QByteArray> encodeList() const;

protected:
    ZVBaseList();

    // The query's menu command {"cmd": [...], "params": {...}}; none: nothing to ask.
    virtual Dict cmdLoadDict() const { return Dict::null(); }
    // {"cmd": [command], "params": {"sort": the flags' server word (none without one), "tags": tags}}.
    Dict sortedQuery(const QString& command, const QString& tags) const;
    // Page sizes of the loader: 100 first, 200 further.
    virtual void setIncrements(ZVCometdLoader& loader) const;
    // The reply key of the item array.
    virtual QString loopIdentifier() const { return QString(); }

    // takeItems: the list holds the given items as its own, without a copy (nobody else may keep them).
    void initWithCriterion(const Dict& criterion, int32_t sort, Action action, int capacity, const List& items, bool takeItems = false);
    void initWithMaster(ZVBaseList* master, const Dict& criterion, int32_t sort, Action action, int capacity);

    // A loader of the command for the current server, following the current
    // player, with this list's page sizes and loop key, answering this list.
    std::unique_ptr<ZVCometdLoader> makeLoader(const Dict& command);
    // For lists that build their loader and set their fields themselves (the menus).
    void setRequestor(std::unique_ptr<ZVCometdLoader> loader);
    void setState(int32_t state) { state_ = state; }
    void setSort(int32_t sort) { sort_ = sort; }
    void setNewRequest(bool on) { newRequest_ = on; }
    void setIsRefresh(int32_t mode) { isRefresh_ = mode; }
    void setCompareOptions(uint32_t options) { compareOptions_ = options; }
    QList<ZVIndexElement>& mutableIndexes() { return indexes_; }
    QStringList& mutableTrackIndexArray() { return trackIndexArray_; }
    // Calls the action on the target, when both are set.
    void tellTarget();
    // Registers the list with the application as a running task, and removes it.
    void addRunningTask();
    void removeRunningTask();
    // The text-key probe: a list whose items carry "textkey" keeps the server's order.
    void probeTextKey(int position);
    // The load gives up: state 256.
    void fail();
    // The held items stay: state 2, the loader stops, the target hears.
    void keep();
    void appendItems(const List& items);
    // The page's dictionaries that have an "id"; dropped counts the others,
    // which are logged as that many of what.
    static List itemsWithId(const List& page, int& dropped, const QString& what);
    // The total of a page of a new request: the same as held keeps the list
    // (true: the page is done with); another total starts it over.
    bool keptOrStartedOver(int total);
    // A page without its item array while more items are owed: the load fails (logged); true then.
    bool failsWithoutItems(const Dict& data, const List& items, int total);
    void setFailedBefore(bool failed) { failedBefore_ = failed; }

private:
    void setUpLoader();
    void checkOwner();
    // A new request from the first page; a full refresh when one is owed.
    void restartLoad(int32_t refresh);
    void registerForServerEvents();
    // Refresh mode 2: the first page's items replace the held ones of the same ids; false when an id is new.
    bool refreshFirstPage(const List& items);
    void replaceItems(const List& items);
    // A running sort may no longer be merged: it is dropped.
    void dropSort();
    // What the sorts and sections learnt of the items goes too.
    void forgetItems();
    void startSort();
    void rejoinList(const std::shared_ptr<ZVSortJob>& job, const ZVSortResult& result);

    int32_t state_ = Nothing;
    QList<ZVIndexElement> indexes_;
    QStringList trackIndexArray_;
    QString lastError_;
    std::unique_ptr<ZVCometdLoader> requestor_;
    List theList_;
    Action action_;
    bool newRequest_ = false;
    int32_t isRefresh_ = NoRefresh;
    int32_t numentries_ = -1;
    int32_t sort_ = 0;
    uint32_t compareOptions_ = 0;
    Dict criterion_ = Dict::null();
    bool failedBefore_ = false;
    std::shared_ptr<ZVSortJob> sortJob_;
    bool sortWaiting_ = false;
    // What earlier sorts and sectionings learnt of each item, kept while the
    // way of sorting stays: the prepared keys of the sorted items, in order
    // (held with the items, so that no other item can take an identity they
    // know), and each item's letter.
    ZVSortRows sortRows_;
    List sortRowItems_;
    QString sortRowsFor_;
    ZVLetterCache letters_;
    // An invalidation came while the list could not act on it: the next request refreshes fully.
    bool fullRefreshOwed_ = false;
    // An invalidation came while a page was on its way: that page is dropped and the load restarts.
    bool restartOwed_ = false;
    ZVListClass* class_ = nullptr;
};
