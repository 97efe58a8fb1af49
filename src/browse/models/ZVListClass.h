// ZVListClass: the class side of a list class: the name of its disk cache
// (also the application-state key of the cache's owner), its optional master
// list, and the registry of objects that hear the master's list events.
//
// One object per list class, created on first use and kept for the process.
#pragma once

#include "Value.h"
#include "ZVAnnounce.h"
#include "ZVNotifierRegistry.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class ZVBaseList;

class ZVListClass : public QObject, public ListAnnounce {
    Q_OBJECT
public:
    explicit ZVListClass(const QString& listStoreFileName);
    ~ZVListClass() override;

    // The class side of the list classes that have no cache of their own ("Dummy").
    static ZVListClass& plain();

    QString listStoreFileName() const { return fileName_; }

    // --- The master list -------------------------------------------------------------

    ZVBaseList* masterList() const { return master_.get(); }
    bool isMaster(const ZVBaseList* list) const { return list && list == master_.get(); }
    // The class owns it from now on.
    void setMasterList(std::unique_ptr<ZVBaseList> master);
    // Drops the master: it is cancelled at once and goes at the end of the pass.
    virtual void releaseMaster();

    // --- The registry ----------------------------------------------------------------

    template <class T>
    void registerMasterNotifier(T* target, uint32_t events)
    {
        registry_.registerNotifier(target, events);
    }
    void unregisterNotifiersForTarget(const QObject* target) { registry_.unregisterNotifiersForTarget(target); }
    const ZVNotifierRegistry<ListAnnounce>& masterNotifiers() const { return registry_; }
    // The action of the master: every record whose mask shares a bit with the
    // list's state hears announceListNew (state bit 1), then
    // announceListComplete (state bit 2), with the master slot (none while
    // the master is being made).
    void notify(ZVBaseList* list);

    // --- The disk cache ----------------------------------------------------------------

    // Writes the master's items when it holds a complete list; false otherwise.
    virtual bool storeList();
    // The items of the cache file; none (logged) when it is missing, damaged or foreign.
    std::optional<List> reloadList() const;

    // Tests: drop the master and every record.
    virtual void resetForTests();

private:
    QString fileName_;
    std::unique_ptr<ZVBaseList> master_;
    ZVNotifierRegistry<ListAnnounce> registry_;
};
