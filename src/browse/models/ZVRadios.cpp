/*
 * Fills one list from two requests in turn, with newRequest() choosing the command and the loop
 * name. popList takes the radios reply, puts the additional items in front and schedules the
 * second request, whose reply comes through popList again. Provider commands are gathered in one
 * store shared by all lists of this class.
 */
#include "ZVRadios.h"

#include "DictionaryZorvo.h"
#include "Log.h"
#include "Scheduler.h"
#include "ZVCometdLoader.h"

namespace {
const QString kCount = QStringLiteral("count");
const QString kCmd = QStringLiteral("cmd");
const QString kStartMusicServices = QStringLiteral("startMusicServices");

// Empty until a first reply is taken, which keeps "nothing loaded yet" apart from "loaded, but no
// commands".
std::optional<QStringList>& commands()
{
    static std::optional<QStringList> seen;
    return seen;
}

Dict query(const QString& word) { return Dict{{kCmd, List{word}}, {QStringLiteral("params"), Dict()}}; }
}

std::unique_ptr<ZVRadios> ZVRadios::withAdditionalItems(const Dict& criterion, int32_t sort, Action action, int capacity,
                                                        const List& additionalItems)
{
    std::unique_ptr<ZVRadios> list(new ZVRadios());
    // Must be set before the init call, which already starts the load.
    list->additionalItems_ = additionalItems.isNull() ? List() : additionalItems;
    list->initWithCriterion(criterion, sort, std::move(action), capacity, List::null());
    return list;
}

// The delayed second query captures this, so it must not outlive the list.
ZVRadios::~ZVRadios() { Scheduler::instance().cancelAll(this); }

Dict ZVRadios::cmdLoadDict() const { return query(newRequest() ? QStringLiteral("radios") : QStringLiteral("music_services")); }

QString ZVRadios::loopIdentifier() const { return newRequest() ? QStringLiteral("radioss_loop") : QStringLiteral("music_servicess_loop"); }

void ZVRadios::setIncrements(ZVCometdLoader& loader) const { loader.setStartIncrement(100, ZVCometdLoader::kOnlyFirstPage); }

void ZVRadios::popList(const Dict& data)
{
    // Taken at the start, so the branch below still knows which reply this was if the base popList
    // changes the flag.
    const bool radiosReply = newRequest();
    // The entry count is the number of items held, whatever the server counts:
    // each reply is one page and no further page is asked for.
    const List page = data.value(loopIdentifier()).toList();
    Dict counted;
    counted.addEntries(data);
    // A first page of 40 gives 40; with one additional item in front, a second page of 25 gives 41
    // + 25 = 66.
    counted.insert(kCount, count() + (page.isNull() ? 0 : page.size()));
    ZVBaseList::popList(counted);
    // A failed reply starts no second query and adds no commands.
    if (state() == Failed)
        return;
    if (radiosReply) {
        if (!additionalItems_.isEmpty()) {
            List items = theList();
            // Inserting here relies on the List copy sharing its storage with the list's own
            // items.
            std::vector<Value>& held = items.items();
            held.insert(held.begin(), additionalItems_.begin(), additionalItems_.end());
            setNumentries(std::max(numentries(), count()));
            // Partial is added because the second reply is still to come.
            setState(state() | Partial);
            finalizeInit();
        }
        startMusicServices();
    }
    rememberCommands();
}

void ZVRadios::startMusicServices()
{
    ZVCometdLoader* loader = requestor();
    if (!loader)
        return;
    loader->setJiveCommand(query(QStringLiteral("music_services")));
    // loopIdentifier() must name the second loop by now, so newRequest() has to be false before
    // this runs.
    loader->setCountKey(kCount, loopIdentifier());
    Scheduler::instance().after(this, kStartMusicServices, kSecondQueryDelay, [this] {
        // The loader is fetched again because it may be gone when the delay ends.
        if (ZVCometdLoader* l = requestor())
            l->startLoading();
    });
}

void ZVRadios::popError(const QString& error)
{
    Log::line(fillTemplate(QStringLiteral("Radio list failed: %@"), {error}));
    // Without this, a second query still waiting would start on a list that has already failed.
    Scheduler::instance().cancel(this, kStartMusicServices);
    setLastError(error);
    fail();
}

void ZVRadios::indexMake()
{
    QList<ZVIndexElement>& sections = mutableIndexes();
    sections.clear();
    // One untitled section spans all entries; an empty list gets no section at all.
    if (count() > 0)
        sections.append(ZVIndexElement(0, numentries(), QStringLiteral("")));
}

void ZVRadios::rememberCommands() const
{
    std::optional<QStringList>& seen = commands();
    if (!seen) {
        seen = QStringList();
        seen->reserve(30);
    }
    for (const Value& v : theList()) {
        const Value cmd = nonNullObjextForKey(v.toDict(), kCmd);
        if (cmd.isNull())
            continue;
        const QString word = textForm(cmd);
        if (!seen->contains(word))
            seen->append(word);
    }
}

std::optional<QStringList> ZVRadios::radioCommands() { return commands(); }

void ZVRadios::resetForTests() { commands().reset(); }
