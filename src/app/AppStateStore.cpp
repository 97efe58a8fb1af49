/*
 * Keeps the application state and the texts in memory and moves them to and from two binary
 * property lists. Saving turns a dictionary into bytes first and then writes the file; loading
 * parses a file completely before its entries are merged into memory. Settings announcements go
 * through settings_, which is never null, while questions about sleep and running tasks are passed
 * on to the shared sleep-state machine.
 */
#include "AppStateStore.h"

#include "AppSleepMachine.h"

#include "DictionaryZorvo.h"
#include "Log.h"
#include "PropertyList.h"
#include "SettingsClassSide.h"


namespace {
SettingsClassSide& nothingToDo()
{
    static SettingsClassSide none;
    return none;
}

// Copies the entries in, a key already present taking the new value. Nulls
// are skipped: the stores never hold one at the top level.
void copyEntries(Dict& into, const Dict& from)
{
    for (const auto& [key, value] : from.entries()) {
        if (!value.isNull())
            into.insert(key, value);
    }
}
}

AppStateStore::AppStateStore(QObject* parent) : QObject(parent), settings_(&nothingToDo()) {}

AppStateStore::~AppStateStore()
{
    // Only the store that is installed takes itself out, as another delegate may be in place by
    // now. The cast gives both sides the same pointer type, because AppDelegate is the second base
    // class.
    if (&AppDelegate::shared() == static_cast<AppDelegate*>(this))
        AppDelegate::install(nullptr);
}

void AppStateStore::setSettingsClassSide(SettingsClassSide* settings) { settings_ = settings ? settings : &nothingToDo(); }

bool AppStateStore::storeAppData()
{
    // A state that could not be written leaves both files as they were.
    if (!storeDictionary(state_, stateFileName))
        return false;
    return storeDictionary(strings_, stringsFileName);
}

bool AppStateStore::storeDictionary(const Dict& dictionary, const QString& fileName) const
{
    // A dropped null is logged but does not fail the save. An empty byte array does, before the
    // file is touched.
    int droppedNulls = 0;
    const QByteArray bytes = PropertyList::writeBinary(dictionary, &droppedNulls);
    if (droppedNulls > 0)
        Log::line(fillTemplate(QStringLiteral("%@: left out %@ null values"), {fileName, QString::number(droppedNulls)}));
    if (bytes.isEmpty()) {
        Log::line(fileName + QStringLiteral(": the property list could not be made"));
        return false;
    }
    if (!writeApplicationData(bytes, fileName)) {
        Log::line(fillTemplate(QStringLiteral("%@ not stored"), {fileName}));
        return false;
    }
    return true;
}

bool AppStateStore::reloadAppData()
{
    const Dict state = readDictionary(stateFileName);
    if (state.isNull()) {
        settings_->setDefaults();
        return false;
    }
    // The entries are merged, so a key that is in memory but not in the file survives. The
    // announcement and the defaults follow, with the loaded values already in place.
    copyEntries(state_, state);
    settings_->notifyAllSettingsKeys();
    settings_->setDefaults();

    const Dict strings = readDictionary(stringsFileName);
    if (!strings.isNull())
        copyEntries(strings_, strings);
    return true;
}

Dict AppStateStore::readDictionary(const QString& fileName) const
{
    const std::optional<QByteArray> data = applicationDataFromFile(fileName);
    if (!data) {
        Log::line(QStringLiteral("Data file not returned."));
        return Dict::null();
    }
    bool ok = false;
    const Value parsed = PropertyList::read(*data, &ok);
    // The null dictionary stands for failure, so a file holding a valid but empty dictionary still
    // counts as read.
    if (!ok || !parsed.isDict()) {
        const QString why = !ok ? QStringLiteral("%@ is not a readable property list") : QStringLiteral("%@ holds no dictionary");
        Log::line(fillTemplate(QStringLiteral("Plist not returned, error: %@"), {fillTemplate(why, {fileName})}));
        return Dict::null();
    }
    return parsed.toDict();
}

void AppStateStore::parseTXT2GlobalDict4CurrentLanguage(const QString& stringsFile)
{
    const Dict table = dictionaryFromTabSeparatedFile(stringsFile);
    if (table.isNull()) {
        Log::line(fillTemplate(QStringLiteral("No texts read from %@"), {stringsFile}));
        return;
    }
    // English only, whatever the desktop's language: the defaults in the code are English too.
    for (const auto& [token, languages] : table.entries()) {
        // A token without an EN text keeps whatever text the cache gave it.
        const Value english = languages.toDict().value(QStringLiteral("EN"));
        if (english.isString())
            strings_.insert(token, english);
    }
}

void AppStateStore::stringsChanged() { Q_EMIT stringTableChanged(); }

bool AppStateStore::shouldBeSleeping() const { return AppSleepMachine::shared().shouldBeSleeping(); }

void AppStateStore::runningTaskAdded() { AppSleepMachine::shared().runningTaskAdded(); }

void AppStateStore::runningTasksEnded() { AppSleepMachine::shared().runningTasksEnded(); }
