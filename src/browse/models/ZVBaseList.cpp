/*
 * Loads a server list page by page, sorts it on another thread and cuts it into sections before
 * telling the action. initWithCriterion starts the loader; pages pass through popCometdList to
 * popList, then usually through startSort and rejoinList to indexMake and tellTarget.
 * initWithMaster without a criterion copies the master's items instead and follows its ListNew
 * event. The flags newRequest_, isRefresh_, restartOwed_ and fullRefreshOwed_ decide what the next
 * page does to held items. The items stay on the main thread; the sort thread gets texts and a
 * cancel flag.
 */
#include "ZVBaseList.h"

#include "AppDelegate.h"
#include "DictionaryZorvo.h"
#include "Log.h"
#include "PropertyList.h"
#include "ServerEvents.h"
#include "ZVCollation.h"
#include "ZVCometdLoader.h"
#include "ZVListSort.h"
#include "ZVListText.h"
#include "ZVPlayer.h"
#include "ZVSections.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>

// One sort of a snapshot of the items. The sort thread reads only the texts;
// the items stay with the main thread.
struct ZVSortJob {
    // What the sort thread reads: texts and prepared keys, no item.
    std::shared_ptr<const ZVSortInput> input;
    // Atomic because dropSort sets it on the main thread while the sort reads it. The running job
    // shares ownership, so the flag outlives a list that is destroyed meanwhile.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    List items;   // main thread only
    QString way;  // the keys, articles and options it sorts by
};

namespace {
const QString kCount = QStringLiteral("count");
const QString kId = QStringLiteral("id");
const QString kTextKey = QStringLiteral("textkey");
// Up to and including this count a list gets one untitled section.
constexpr int kSmallList = 50;
// Room for "#" and the letters A to Z.
constexpr int kLetterSections = 27;
constexpr int kNumberedTitles = 25;

ZVBaseList::SortExecutor& sortExecutor()
{
    static ZVBaseList::SortExecutor executor;
    return executor;
}

void runSort(std::function<void()> job)
{
    // With no executor installed the job goes to the global thread pool.
    if (const ZVBaseList::SortExecutor& executor = sortExecutor())
        executor(std::move(job));
    else
        QThreadPool::globalInstance()->start(std::move(job));
}

// A negative count becomes 0 and one above INT32_MAX stays at that limit, so the cast cannot wrap.
int clampedCount(int64_t n) { return int(std::clamp<int64_t>(n, 0, INT32_MAX)); }
}

ZVBaseList::ZVBaseList() = default;

ZVBaseList::~ZVBaseList()
{
    // The registries that may hold this pointer must forget it before the memory goes. class_ and
    // requestor_ are tested because a list can exist without them: one that follows a master has
    // no loader.
    dropSort();
    ZVJSONRPCRequest::cancelGarbage(this);
    ZVServer::unregisterNotifiersForTarget(this);
    ZVPlayer::unregisterNotifiersForTarget(this);
    if (class_)
        class_->unregisterNotifiersForTarget(this);
    AppDelegate::shared().removeRunningTask(this);
    if (requestor_)
        requestor_->cancel();
}

void ZVBaseList::setSortExecutor(SortExecutor executor) { sortExecutor() = std::move(executor); }

// --- Construction ---------------------------------------------------------------------------

void ZVBaseList::initWithCriterion(const Dict& criterion, int32_t sort, Action action, int capacity, const List& items, bool takeItems)
{
    // Kept in a pointer because listClass is virtual: in the base destructor the derived class's
    // answer can no longer be reached.
    class_ = &listClass();
    // -1 means that the count is not known yet; fail turns it into 0.
    numentries_ = -1;
    action_ = std::move(action);
    sort_ = sort;
    criterion_ = criterion;
    compareOptions_ = Collation::kQueryOptions;
    indexes_.reserve(kLetterSections);
    trackIndexArray_.reserve(kNumberedTitles);
    newRequest_ = true;
    theList_ = List();
    if (!items.isNull()) {
        // takeItems assigns the given List itself, while the other branch copies its values into
        // this list's own.
        if (takeItems)
            theList_ = items;
        else
            theList_.items() = items.items();
        numentries_ = theList_.size();
    } else {
        // The capacity is only a hint and is held between 0 and 100000: -5 reserves nothing,
        // 250000 reserves 100000.
        theList_.reserve(std::clamp(capacity, 0, 100000));
    }
    setUpLoader();
    // Items of another server go here, before they are shown. The count is then -1 again, and
    // finalizeInit below makes a single empty section.
    checkOwner();
    // Given items are shown at once in the order they came in; the load started below then finds
    // out whether they still hold.
    if (!items.isNull()) {
        state_ = Partial;
        probeTextKey(5);
        finalizeInit();
    }
    addRunningTask();
    requestor_->startLoading();
}

void ZVBaseList::initWithMaster(ZVBaseList* master, const Dict& criterion, int32_t sort, Action action, int capacity)
{
    if (!criterion.isNull()) {
        initWithCriterion(criterion, sort, std::move(action), capacity, List::null());
        return;
    }
    class_ = &listClass();
    theList_ = List();
    if (master)
        theList_.items() = master->theList().items();
    sort_ = sort;
    // Without a loader this event is how the list learns that the master has new items.
    class_->registerMasterNotifier(this, ListEvent::ListNew);
    action_ = std::move(action);
    indexes_.reserve(kLetterSections);
    trackIndexArray_.reserve(kNumberedTitles);
    numentries_ = theList_.size();
    state_ = Partial;
    compareOptions_ = Collation::kFollowerOptions;
    sortList();
}

std::unique_ptr<ZVCometdLoader> ZVBaseList::makeLoader(const Dict& command)
{
    auto loader = std::make_unique<ZVCometdLoader>(ZVServer::currentServer(), ZVPlayer::currentPlayer());
    loader->setJiveCommand(command);
    setIncrements(*loader);
    loader->setCountKey(kCount, loopIdentifier());
    loader->setTarget(
        this, [this](const Dict& message, ZVPlayer*) { popCometdList(message); }, [this](const QString& error, QObject*) { popError(error); });
    return loader;
}

void ZVBaseList::setUpLoader()
{
    Dict command = cmdLoadDict();
    if (!command.isNull() && !criterion_.isNull()) {
        Dict params = command.value(QStringLiteral("params")).toDict();
        if (params.isNull()) {
            params = Dict();
            command.insert(QStringLiteral("params"), params);
        }
        // The command's own value wins.
        for (const auto& [key, value] : criterion_.entries()) {
            if (!params.contains(key))
                params.insert(key, value);
        }
    }
    requestor_ = makeLoader(command);
}

bool ZVBaseList::serverMarksInvalid(uint32_t cacheBit)
{
    const ZVServer* server = ZVServer::currentServer();
    return server && (server->cacheInfo() & cacheBit);
}

void ZVBaseList::registerForServerEvents()
{
    // A change of current server is heard too: a load under way is then stopped and owes a full refresh.
    ZVServer::registerServerNotifier(this, ServerEvent::ServerInvalidCache | ServerEvent::CurrentServerChanged);
}

void ZVBaseList::setRequestor(std::unique_ptr<ZVCometdLoader> loader) { requestor_ = std::move(loader); }

void ZVBaseList::setIncrements(ZVCometdLoader& loader) const { loader.setStartIncrement(100, 200); }

Dict ZVBaseList::sortedQuery(const QString& command, const QString& tags) const
{
    // A sort without a word for the server is sent as a null value, not as an empty text.
    const QString sortWord = sortKey();
    return Dict{{QStringLiteral("cmd"), List{command}},
                {QStringLiteral("params"),
                 Dict{{QStringLiteral("sort"), sortWord.isEmpty() ? Value() : Value(sortWord)}, {QStringLiteral("tags"), tags}}}};
}

void ZVBaseList::checkOwner()
{
    const ZVServer* server = ZVServer::currentServer();
    // The owner is recorded under the name of the class's cache. clearList(true) below writes the
    // current server there, so the next check against it passes.
    const Value owner = AppDelegate::shared().getAppStateForKey(class_->listStoreFileName());
    if (server && owner.isString() && *owner.stringPtr() == server->urlIdentity())
        return;
    // Items kept for another server (or for none) are not this server's.
    clearList(true);
    numentries_ = -1;
}

QStringList ZVBaseList::ignoredarticles() const
{
    const ZVServer* server = ZVServer::currentServer();
    return server ? server->ignoredarticles() : QStringList();
}

// --- Replies ------------------------------------------------------------------------------------

void ZVBaseList::popCometdList(const Dict& message)
{
    const Dict data = message.value(QStringLiteral("data")).toDict();
    // A message without a data dictionary changes nothing, and an owed restart waits for the next
    // one.
    if (data.isNull())
        return;
    if (restartOwed_) {
        // The library changed while this page was on its way: it is dropped and
        // the load starts again as a full refresh.
        restartOwed_ = false;
        clearList();
        restartLoad(FullRefresh);
        return;
    }
    popList(data);
}

void ZVBaseList::popList(const Dict& data)
{
    const List items = data.value(loopIdentifier()).toList();
    const int pageCount = items.isNull() ? 0 : items.size();
    // The total is never taken below the page's own size: a count of 0 with 20 items is read as
    // 20.
    const int c = std::max(clampedCount(intForKey(data, kCount)), pageCount);
    // A page arrived, so a later error gets its one retry again.
    failedBefore_ = false;

    if (newRequest_) {
        // The reply settles the invalid mark of this cache. With the albums master's bit 2, a
        // cache info of 7 becomes 5; a list whose cacheInfo is 0 clears nothing.
        if (ZVServer* server = ZVServer::currentServer())
            server->setCacheInfo(server->cacheInfo() & ~cacheInfo());
        if (!theList_.isEmpty()) {
            // An equal count is read as an unchanged list unless a full refresh runs: with 300
            // held, a count of 300 keeps them, while 301 clears them and builds anew from this
            // page. A first page refresh also clears them when refreshFirstPage meets an unknown
            // id.
            const bool sameCount = theList_.size() == c;
            if (sameCount && isRefresh_ == FirstPageRefresh && refreshFirstPage(items))
                return;
            if (sameCount && isRefresh_ == NoRefresh) {
                keep();
                return;
            }
            clearList();
            numentries_ = c;
        }
    }
    newRequest_ = false;

    if (failsWithoutItems(data, items, c))
        return;
    appendItems(items);
    probeTextKey(3);
    numentries_ = c;
    // With 100 items held of 250 the state is Partial and more pages are due. The refresh mode and
    // the running task last until the total is reached.
    if (c > theList_.size()) {
        state_ = Partial;
    } else {
        state_ = Complete;
        isRefresh_ = NoRefresh;
        removeRunningTask();
    }
    // With text keys the server's order stands, so the sort is passed over.
    if (sort_ == SortFlag::TextKey)
        finalizeInit();
    else
        sortList();
}

List ZVBaseList::itemsWithId(const List& page, int& dropped, const QString& what)
{
    List kept;
    dropped = 0;
    for (const Value& item : page) {
        const Dict d = item.toDict();
        if (d.isNull() || d.value(kId).isNull())
            ++dropped;
        else
            kept.append(item);
    }
    if (dropped)
        Log::line(QStringLiteral("%1 %2 without an id dropped").arg(dropped).arg(what));
    return kept;
}

bool ZVBaseList::keptOrStartedOver(int total)
{
    // True tells the caller to stop, as the held items were kept. False means that the page is to
    // be taken, into an emptied list if the count had changed. Unlike popList, this does not look
    // at the refresh mode.
    if (newRequest() && count() > 0) {
        if (total == count()) {
            keep();
            return true;
        }
        clearList(false);
    }
    setNumentries(total);
    setNewRequest(false);
    return false;
}

bool ZVBaseList::failsWithoutItems(const Dict& data, const List& items, int total)
{
    // A reply without items is fine once the total is held, as with a count of 0 for an empty
    // list. With 20 announced and none held it is a failure.
    if (!items.isNull() || total <= theList_.size())
        return false;
    // Without its items the load could never end.
    Log::line(QStringLiteral("List reply without \"%1\": %2").arg(loopIdentifier(), Value(data).debugText().left(200)));
    if (requestor_)
        requestor_->cancel();
    numentries_ = total;
    fail();
    return true;
}

void ZVBaseList::appendItems(const List& items)
{
    if (items.isNull())
        return;
    std::vector<Value>& held = theList_.items();
    // Room grows by doubling: page after page, the held items are not moved each time.
    const size_t needed = held.size() + size_t(items.size());
    // With 100 items in a capacity of 100 and 50 more to come, room grows to 200, not to 150.
    if (held.capacity() < needed)
        held.reserve(std::max(needed, 2 * held.capacity()));
    int dropped = 0;
    for (const Value& item : items) {
        if (item.isDict())
            held.push_back(item);
        else
            ++dropped;
    }
    if (dropped)
        Log::line(QStringLiteral("%1 list items that are no dictionaries dropped").arg(dropped));
}

void ZVBaseList::replaceItems(const List& items) { theList_.items() = items.items(); }

void ZVBaseList::keep()
{
    // Ends the request at its first page. Cancelling stops the pages that would follow, and items
    // and sections stay as they were.
    newRequest_ = false;
    state_ = Kept;
    if (requestor_)
        requestor_->cancel();
    tellTarget();
    removeRunningTask();
}

bool ZVBaseList::refreshFirstPage(const List& items)
{
    // A first page without items names nothing to replace, so the held items stay.
    if (items.isNull() || items.isEmpty()) {
        keep();
        return true;
    }
    // Ids are matched by text form, so the number 7 finds the text "7". An id held twice leads to
    // its last position.
    QHash<QString, int> positions;
    positions.reserve(theList_.size());
    for (int i = 0; i < theList_.size(); ++i) {
        const Value id = theList_.at(i).toDict().value(kId);
        if (!id.isNull())
            positions.insert(textForm(id), i);
    }
    // Replacements are gathered first and applied only when every id was found. A return of false
    // therefore leaves the list untouched, and popList clears and rebuilds it.
    std::vector<std::pair<int, Value>> replacements;
    for (const Value& item : items) {
        const Value id = item.toDict().value(kId);
        const int at = id.isNull() ? -1 : positions.value(textForm(id), -1);
        if (at < 0)
            return false;  // an item the list does not hold: the library changed
        replacements.emplace_back(at, item);
    }
    // The held items are in the list's own order: each new item takes the place of its id.
    forgetItems();
    // The remembered sort keys and letters are gone by now, so a renamed item is sorted and filed
    // by its new text.
    for (const auto& [at, item] : replacements)
        theList_.replace(at, item);
    newRequest_ = false;
    state_ = Kept;
    if (requestor_)
        requestor_->cancel();
    removeRunningTask();
    if (sort_ == SortFlag::TextKey)
        finalizeInit();
    else
        sortList();
    return true;
}

void ZVBaseList::popError(const QString& error)
{
    // The first error is retried once in the same refresh mode. A second one with no page in
    // between ends the load, as does an error starting with "[LIST]" at once.
    if (failedBefore_ || error.startsWith(QLatin1String("[LIST]"))) {
        Log::line(fillTemplate(QStringLiteral("List load failed: %@"), {error}));
        fail();
        return;
    }
    failedBefore_ = true;
    restartLoad(isRefresh_);
}

void ZVBaseList::fail()
{
    // Reset so that the next load has its own retry. Items already held stay, and a count that was
    // known is left as it is.
    failedBefore_ = false;
    removeRunningTask();
    state_ = Failed;
    if (numentries_ < 0)
        numentries_ = 0;
    tellTarget();
}

void ZVBaseList::probeTextKey(int position)
{
    if (sort_ == SortFlag::TextKey || theList_.isEmpty() || hasNumberedIndex(sort_))
        return;
    // One item speaks for the whole list: the one at the position asked for, or the last of a
    // shorter list, so with two items position 3 reads index 1. Once set, TextKey is not probed
    // again.
    const Dict item = theList_.at(std::min(position, theList_.size() - 1)).toDict();
    const Value* textKey = item.isNull() ? nullptr : item.find(kTextKey);
    if (textKey && !textKey->isNull())
        sort_ = SortFlag::TextKey;
}

// --- Control ----------------------------------------------------------------------------------------

void ZVBaseList::restartLoad(int32_t refresh)
{
    // A full refresh owed since a server change overrides the mode asked for, a retry's included,
    // and is paid once.
    if (fullRefreshOwed_) {
        refresh = FullRefresh;
        fullRefreshOwed_ = false;
    }
    // Both flags are set before the loader starts, because popList judges the first page by them.
    newRequest_ = true;
    isRefresh_ = refresh;
    if (requestor_)
        requestor_->startLoading();
}

void ZVBaseList::refreshList(int32_t mode)
{
    // While a load runs the request is ignored and its mode is not remembered. A list without a
    // loader has nothing to refresh.
    if (!requestor_ || requestor_->busy())
        return;
    restartLoad(mode);
}

void ZVBaseList::notifyCacheInvalidated(const Notification& notification)
{
    const auto* server = qobject_cast<const ZVServer*>(notification.object);
    // Bits that miss this list are ignored: a server cache info of 5 does not concern the albums
    // master's bit 2.
    if (!server || !(server->cacheInfo() & cacheInfo()) || !requestor_)
        return;
    addRunningTask();
    // After the last page's result the loader stays busy until its POST ends,
    // but no page will come to act on a remembered change: reload now.
    const bool pageOwed = newRequest_ || state_ == Nothing || state_ == Partial;
    if (requestor_->busy() && pageOwed) {
        // Remembered, not lost: nothing has gone out yet, or a page is on its way.
        if (requestor_->isWaitingForStream()) {
            newRequest_ = true;
            isRefresh_ = FullRefresh;
        } else {
            restartOwed_ = true;
        }
        return;
    }
    clearList();
    restartLoad(FullRefresh);
}

void ZVBaseList::notifyServerChange(const Notification&)
{
    // No page will come from the cancelled load to act on restartOwed_, so the debt moves to
    // fullRefreshOwed_, which the next restartLoad pays. Until then encodeList refuses to write
    // the items.
    if (requestor_)
        requestor_->cancel();
    restartOwed_ = false;
    // The items may be another server's now: the next request refreshes fully.
    fullRefreshOwed_ = true;
    removeRunningTask();
}

void ZVBaseList::cancel()
{
    // Sort, load and action all go, while the items already held stay readable.
    dropSort();
    if (requestor_)
        requestor_->cancel();
    action_.reset();
    // A load that can no longer end keeps nothing alive.
    removeRunningTask();
}

void ZVBaseList::clearList(bool recordOwner)
{
    // The sort must go before the items: left running, it would put its snapshot back into the
    // emptied list. The count is not touched here; callers set it where they need to.
    forgetItems();
    theList_.clear();
    const ZVServer* server = ZVServer::currentServer();
    if (recordOwner && server && class_)
        AppDelegate::shared().addAppState(server->urlIdentity(), class_->listStoreFileName());
}

void ZVBaseList::announceListNew(ZVBaseList* master)
{
    // Sort results and letters of the old items are dropped before the new ones come in. A null
    // master leaves an empty list.
    forgetItems();
    replaceItems(master ? master->theList() : List());
    numentries_ = theList_.size();
    state_ = Partial;
    sortList();
}

void ZVBaseList::tellTarget() { action_(this); }

void ZVBaseList::addRunningTask() { AppDelegate::shared().addRunningTask(this); }

void ZVBaseList::removeRunningTask() { AppDelegate::shared().removeRunningTask(this); }

void ZVBaseList::unregisterNotifiersForTarget(const QObject* target)
{
    // Both routes to the target are cut: the list's own action, if it is bound to it, and the
    // class's notifiers.
    if (target && action_.isBoundTo(target))
        action_.reset();
    listClass().unregisterNotifiersForTarget(target);
}

// --- Sorting ---------------------------------------------------------------------------------------

QString ZVBaseList::sortKey() const { return sortOrderFor(sort_).sortKey; }
QString ZVBaseList::indexKey() const { return sortOrderFor(sort_).indexKey; }
QStringList ZVBaseList::sortArray() const { return sortOrderFor(sort_).sortArray; }

void ZVBaseList::sortList()
{
    // Without local keys the server's order stands: nothing to sort.
    if (sort_ == SortFlag::Unsorted || theList_.isEmpty() || sortArray().isEmpty()) {
        finalizeInit();
        return;
    }
    // One sort runs at a time. Pages that come meanwhile only set this flag, and a single further
    // sort takes them all in.
    if (sortJob_) {
        sortWaiting_ = true;
        return;
    }
    sortWaiting_ = false;
    startSort();
}

void ZVBaseList::startSort()
{
    auto job = std::make_shared<ZVSortJob>();
    job->items = List();
    // The job gets its own vector, so pages appended to theList_ meanwhile cannot shift the
    // positions that the result refers to.
    job->items.items() = theList_.items();
    const QStringList keys = sortArray();
    const QStringList articles = ignoredarticles();
    // Rows prepared by the last sort are reused only if keys, articles and options are the same;
    // another set of articles, for one, would make them wrong.
    job->way = ListText::wayOf(keys, articles, compareOptions_);
    job->input = std::make_shared<const ZVSortInput>(
        ZVSortInput::of(job->items, keys, articles, compareOptions_, job->way == sortRowsFor_ ? sortRows_ : ZVSortRows()));
    sortJob_ = job;
    // The result comes back through a future that this list watches: once the
    // list is gone nothing is delivered, and the sort thread never reaches for it.
    auto promise = std::make_shared<QPromise<std::optional<ZVSortResult>>>();
    auto* watcher = new QFutureWatcher<std::optional<ZVSortResult>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, job, watcher] {
        // A sort may end without an order, and a promise dropped before its job ran holds no
        // result; both are passed over.
        const std::optional<ZVSortResult> result = watcher->future().resultCount() > 0 ? watcher->result() : std::nullopt;
        watcher->deleteLater();
        if (result)
            rejoinList(job, *result);
    });
    watcher->setFuture(promise->future());
    promise->start();
    // The job captures neither this list nor the ZVSortJob with its items, so a sort that ends
    // late cannot touch them.
    runSort([input = job->input, cancelled = job->cancelled, promise] {
        promise->addResult(ListSort::sort(*input, cancelled.get()));
        promise->finish();
    });
}

void ZVBaseList::rejoinList(const std::shared_ptr<ZVSortJob>& job, const ZVSortResult& result)
{
    // A sort that was cancelled or overtaken is dropped whole.
    if (job != sortJob_ || *job->cancelled)
        return;
    // Reset before sortList is called below, which would otherwise see a running sort and only
    // mark a wait.
    sortJob_.reset();
    const List sorted = ListSort::apply(job->items, result.order);
    // The prepared rows are kept with the way they were made for, so that the next sort can reuse
    // them.
    sortRows_ = result.rows;
    sortRowItems_ = sorted;
    sortRowsFor_ = job->way;
    // Say 200 items were sorted while 100 more arrived: the first 200 places take the sorted
    // items, the new 100 stay behind them, and a sort of all 300 begins. The target is still told
    // now and shows this order in the meantime.
    if (sortWaiting_) {
        // Pages came meanwhile: they stay behind the sorted items, and all sort once more.
        if (!theList_.isEmpty() && theList_.size() >= sorted.size())
            std::copy(sorted.begin(), sorted.end(), theList_.items().begin());
        sortList();
    } else {
        replaceItems(sorted);
    }
    indexMake();
    tellTarget();
}

void ZVBaseList::dropSort()
{
    // The sort thread is not waited for. It may see the flag and stop, or finish, in which case
    // rejoinList drops the result.
    if (sortJob_)
        *sortJob_->cancelled = true;
    sortJob_.reset();
    sortWaiting_ = false;
}

void ZVBaseList::forgetItems()
{
    // theList_ itself is left alone; the callers clear, replace or update it next.
    dropSort();
    sortRows_.clear();
    sortRowItems_ = List();
    letters_.clear();
}

void ZVBaseList::unthreadedSortList(List& items) const
{
    // Sorts on the calling thread with the same keys and options but without a cancel flag. If no
    // order comes back, the given items stay as they are.
    const std::optional<ZVSortResult> result = ListSort::sort(ZVSortInput::of(items, sortArray(), ignoredarticles(), compareOptions_));
    if (result)
        items.items() = ListSort::apply(items, result->order).items();
}

void ZVBaseList::finalizeInit()
{
    indexMake();
    tellTarget();
}

// --- Sections ---------------------------------------------------------------------------------------

void ZVBaseList::indexMake()
{
    // The announced count decides, not the items held so far: 50 gives one section and 51 is cut
    // up. An unknown count of -1 gives a section of length 0.
    if (numentries_ <= kSmallList) {
        indexes_ = {ZVIndexElement(0, std::max(0, numentries_), QStringLiteral(""))};
        if (hasNumberedIndex(sort_))
            trackIndexArray_ = QStringList{QStringLiteral("0")};
        return;
    }
    if (hasNumberedIndex(sort_)) {
        Sections::numbered(theList_.size(), indexes_, trackIndexArray_);
        return;
    }
    // Text keys are filed as they stand, with no leading article skipped.
    const QStringList articles = sort_ == SortFlag::TextKey ? QStringList() : ignoredarticles();
    // Each item's letter is found once (and kept until the list forgets its items).
    const std::vector<int>& letters = letters_.letters(theList_, indexKey(), articles, compareOptions_);
    indexes_ = Sections::alphabetic(letters);
}

QStringList ZVBaseList::indexArray() const { return hasNumberedIndex(sort_) ? trackIndexArray_ : Sections::alphabeticTitles(); }

bool ZVBaseList::hasSectionForKey(const QString& title) const
{
    // A title's position is also its section's position. In a short list with a single section,
    // later titles lie beyond the end and answer false.
    const qsizetype position = Sections::alphabeticTitles().indexOf(title);
    return position >= 0 && position < indexes_.size() && indexes_[position].count() > 0;
}

// --- Queries ---------------------------------------------------------------------------------------------

Dict ZVBaseList::entryForRow(int row) const { return row >= 0 && row < theList_.size() ? theList_.at(row).toDict() : Dict::null(); }

int ZVBaseList::rowForIndexPath(const ZVListPath& path, bool offset) const
{
    if (numentries_ <= 0 || theList_.isEmpty() || path.row < 0)
        return -1;
    // With a special section in front, table section 3 is list section 2. If that starts at 40,
    // path row 5 is list row 45, or -1 while fewer than 46 items are held.
    const int s = path.section - (offset ? 1 : 0);
    if (s < 0 || s >= indexes_.size())
        return -1;
    const int r = indexes_[s].first() + path.row;
    return r >= 0 && r < theList_.size() ? r : -1;
}

Dict ZVBaseList::entryForIndexPath(const ZVListPath& path, bool offset) const
{
    const int row = rowForIndexPath(path, offset);
    return row < 0 ? Dict::null() : entryForRow(row);
}

ZVListPath ZVBaseList::indexPathForRow(int row, bool offset) const
{
    // The way back from rowForIndexPath: a section of 10 items from row 40 holds rows 40 to 49,
    // and an empty one holds none. A row in no section gives a default path.
    for (qsizetype i = 0; i < indexes_.size(); ++i) {
        const ZVIndexElement& e = indexes_[i];
        if (row >= e.first() && row < e.first() + e.count())
            return ZVListPath{int(i) + (offset ? 1 : 0), row - e.first()};
    }
    return ZVListPath();
}

Dict ZVBaseList::entryForID(const Value& id) const
{
    for (const Value& item : theList_) {
        const Dict d = item.toDict();
        // Ids are compared as values here, not by text form as in removeEntryWithID, and the first
        // match wins.
        if (!d.isNull() && d.value(kId) == id)
            return d;
    }
    return Dict::null();
}

bool ZVBaseList::removeEntryWithID(const Value& id)
{
    const QString wanted = textForm(id);
    std::vector<Value>& items = theList_.items();
    const auto it = std::find_if(items.begin(), items.end(), [&](const Value& item) {
        const Dict d = item.toDict();
        return !d.isNull() && textForm(d.value(kId)) == wanted;
    });
    // An id with an empty text is refused, or it could remove an item whose own id reads as empty.
    if (wanted.isEmpty() || it == items.end())
        return false;
    // A running sort still has the item in its snapshot and would bring it back.
    dropSort();
    items.erase(it);
    numentries_ = std::max(0, numentries_ - 1);
    indexMake();
    tellTarget();
    return true;
}

// --- The disk cache -------------------------------------------------------------------------------------

std::optional<QByteArray> ZVBaseList::encodeList() const
{
    // Only a complete list that is known to be current replaces the file.
    if (numentries_ <= 0 || numentries_ != theList_.size() || state_ == Failed || fullRefreshOwed_ || restartOwed_)
        return std::nullopt;
    int dropped = 0;
    const QByteArray bytes = PropertyList::writeBinary(theList_, &dropped);
    if (dropped)
        Log::line(QStringLiteral("%1 null values left out of the %2 cache").arg(dropped).arg(listClass().listStoreFileName()));
    // Empty bytes count as a failed write, and the caller gets nullopt just as for a list that may
    // not be stored. Null values left out are only logged.
    if (bytes.isEmpty()) {
        Log::line(QStringLiteral("The %1 cache could not be written").arg(listClass().listStoreFileName()));
        return std::nullopt;
    }
    return bytes;
}
