/*
 * Holds the state shared across the application: settings by key, display strings by token, the
 * device's identity and the list of running tasks; it also reads and writes files in the documents
 * folder. Callers reach it through shared(), which gives the installed delegate or a plain
 * fallback. The MAC, UUID and hash are worked out on first use and cached, so the stored settings
 * must be in place before then. Changes to strings and tasks are announced through hooks such as
 * stringsChanged and runningTasksEnded.
 */
#include "AppDelegate.h"

#include "AppStateKeys.h"

#include "DeviceInfo.h"
#include "Log.h"
#include "Paths.h"
#include "StringZorvo.h"

#include <QFileInfo>

#include <algorithm>

namespace {
// A static inside a function exists before its first use, whatever order other static objects are
// built in.
AppDelegate*& installed()
{
    static AppDelegate* d = nullptr;
    return d;
}
}

AppDelegate& AppDelegate::shared()
{
    static AppDelegate plain;
    // The installed delegate is not owned: it must stay alive until another, or null, is
    // installed. State put into the fallback does not move to a delegate installed later.
    return installed() ? *installed() : plain;
}

void AppDelegate::install(AppDelegate* delegate) { installed() = delegate; }

Value AppDelegate::getAppStateForKey(const QString& key) const { return state_.value(key); }

void AppDelegate::addAppState(const Value& value, const QString& key)
{
    // A null value is ignored and does not erase the key; removal needs removeAppStateForKey.
    if (key.isEmpty() || value.isNull())
        return;
    state_.insert(key, value);
}

bool AppDelegate::addAppState(const Value& value, const QString& key, bool store)
{
    addAppState(value, key);
    // Without store nothing is saved and the answer is true; otherwise it is the result of the
    // save.
    return store ? storeAppData() : true;
}

void AppDelegate::removeAppStateForKey(const QString& key) { state_.remove(key); }

bool AppDelegate::removeAppStateForKey(const QString& key, bool store)
{
    removeAppStateForKey(key);
    return store ? storeAppData() : true;
}

bool AppDelegate::boolAppStateForKey(const QString& key) const
{
    const Value v = state_.value(key);
    if (v.isString()) {
        const QString t = v.stringPtr()->trimmed();
        // The first character after trimming decides: " yes" and "True" are true. A text such as
        // "07" starts with none of these characters and is left to toInt.
        return !t.isEmpty() && (t[0] == u'Y' || t[0] == u'y' || t[0] == u'T' || t[0] == u't' ||
                                (t[0] >= u'1' && t[0] <= u'9') || v.toInt() != 0);
    }
    return v.toBool();
}

QString AppDelegate::globalDictString(const QString& token, const QString& defaultText) const
{
    const Value v = strings_.value(token);
    // An empty text counts as missing, so the caller's default is shown instead of a blank.
    if (v.isString() && !v.stringPtr()->isEmpty())
        return *v.stringPtr();
    return defaultText;
}

void AppDelegate::addGlobalDict(const Dict& strings)
{
    // Null entries are skipped, so a partial update cannot wipe strings already held.
    for (const auto& e : strings.entries()) {
        if (!e.second.isNull())
            strings_.insert(e.first, e.second);
    }
    stringsChanged();
}

void AppDelegate::addGlobalDictComet(const Value& reply)
{
    const Dict data = reply.toDict().value(QStringLiteral("data")).toDict();
    // Without this test a reply with no data would still trigger stringsChanged.
    if (!data.isNull())
        addGlobalDict(data);
}

void AppDelegate::removeGlobalDictString(const QString& token) { strings_.remove(token); }

void AppDelegate::removeGlobalDictStrings(const QStringList& tokens)
{
    for (const auto& t : tokens)
        strings_.remove(t);
}

QString AppDelegate::MAC()
{
    if (mac_.isEmpty()) {
        const QString stored = state_.value(QStringLiteral("MAC")).toString();
        // The placeholder is cached as well. From then on a new "MAC" in the state alone has no
        // effect here, while setMAC updates both.
        mac_ = stored.isEmpty() ? QStringLiteral("00:00:00:00:00:00") : stored;
    }
    return mac_.toLower();
}

void AppDelegate::setMAC(const QString& mac)
{
    mac_ = mac.toLower();
    state_.insert(QStringLiteral("MAC"), mac_);
}

QString AppDelegate::UUID()
{
    if (uuid_.isEmpty())
        uuid_ = DeviceInfo::uniqueIdentifier().remove(u'-');
    return uuid_;
}

QString AppDelegate::UUIDHash()
{
    if (uuidHash_.isEmpty()) {
        // The salt is a setting; it must stay the same from run to run, and it is never logged.
        const Value stored = state_.value(AppStateKey::deviceIdentifierSalt);
        const QString salt = stored.isString() && !stored.stringPtr()->isEmpty() ? *stored.stringPtr()
                                                                                 : QString(AppStateDefault::deviceIdentifierSalt);
        // Cached with the salt of the first call; a salt changed later has no effect on this
        // object's hash.
        uuidHash_ = getSHA1Hash(UUID() + salt);
    }
    return uuidHash_;
}

// --- Running tasks ------------------------------------------------------------------------

void AppDelegate::dropGoneTasks() { runningTasks_.removeIf([](const QPointer<QObject>& t) { return t.isNull(); }); }

void AppDelegate::addRunningTask(QObject* task)
{
    // Refusing duplicates means that one removal is enough for a task. The list holds QPointers,
    // so it neither owns tasks nor keeps them alive.
    if (!task || refusesRunningTasks() || isRunningTask(task))
        return;
    runningTasks_.append(task);
    runningTaskAdded();
}

void AppDelegate::removeRunningTask(QObject* task)
{
    // Taken before the list changes, so that the end is announced only when this call removed the
    // last live task. Removing an unknown task may clear out deleted entries but announces
    // nothing.
    const bool had = isRunningTask(task);
    runningTasks_.removeIf([task](const QPointer<QObject>& t) { return t.isNull() || t.data() == task; });
    if (had && runningTasks_.isEmpty())
        runningTasksEnded();
}

bool AppDelegate::isRunningTask(const QObject* task) const
{
    // The null test matters: the pointer of a deleted task reads as null and would otherwise match
    // a null argument.
    return task && std::any_of(runningTasks_.begin(), runningTasks_.end(), [task](const QPointer<QObject>& t) { return t.data() == task; });
}

int AppDelegate::runningTaskCount() const
{
    return int(std::count_if(runningTasks_.begin(), runningTasks_.end(), [](const QPointer<QObject>& t) { return !t.isNull(); }));
}

// --- Files in the documents folder ---------------------------------------------------------

bool AppDelegate::writeApplicationData(const QByteArray& data, const QString& fileName) const
{
    const QString folder = Paths::documents();
    if (!QFileInfo(folder).isDir()) {
        Log::line(QStringLiteral("Documents directory not found!"));
        return false;
    }
    QString error;
    if (!Paths::writeFileAtomically(folder + u'/' + fileName, data, &error)) {
        Log::line(fillTemplate(QStringLiteral("Could not write %@: %@"), {fileName, error}));
        return false;
    }
    return true;
}

std::optional<QByteArray> AppDelegate::applicationDataFromFile(const QString& fileName) const
{
    const QString folder = Paths::documents();
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    bool ok = false;
    QByteArray data = Paths::readFile(folder + u'/' + fileName, &ok);
    // The flag, not the size, tells failure, so an empty file gives an empty array and not
    // nullopt.
    if (!ok)
        return std::nullopt;
    return data;
}

Dict AppDelegate::replacementImages()
{
    // Built once and then shared. Two paths, toptracks and toplist, lead to the same image.
    static const Dict table{
        {QStringLiteral("spotify/search.png"), QStringLiteral("spotify_search.png")},
        {QStringLiteral("spotify/whatsnew.png"), QStringLiteral("spotify_whatsnew.png")},
        {QStringLiteral("spotify/starred.png"), QStringLiteral("spotify_starred.png")},
        {QStringLiteral("spotify/account.png"), QStringLiteral("spotify_account.png")},
        {QStringLiteral("spotify/toptracks.png"), QStringLiteral("spotify_toplist.png")},
        {QStringLiteral("spotify/toplist.png"), QStringLiteral("spotify_toplist.png")},
        {QStringLiteral("spotify/playlist.png"), QStringLiteral("spotify_playlist.png")},
        {QStringLiteral("spotify/playlist-collab.png"), QStringLiteral("spotify_playlist-collab.png")},
        {QStringLiteral("spotify/artist.png"), QStringLiteral("spotify_artist.png")},
        {QStringLiteral("spotify/album-white.png"), QStringLiteral("spotify_album.png")},
        {QStringLiteral("spotify/inbox.png"), QStringLiteral("spotify_inbox.png")},
    };
    return table;
}
