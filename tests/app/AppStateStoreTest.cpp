/*
 * Checks how the state store saves, reloads and merges its state and string table, and when the
 * rating question is asked. The store tests share a fixture that points the paths at a temporary
 * folder and collects log lines, so each one can judge return values, files and messages together.
 * Round trips save with one store in an inner scope and read with a second, so nothing can pass
 * from memory alone. A recording settings object shows which calls a reload makes and in what
 * order.
 */
#include "AppStateStore.h"
#include "DictionaryZorvo.h"
#include "Json.h"
#include "Log.h"
#include "Paths.h"
#include "PropertyList.h"
#include "RatingQuestion.h"
#include "SettingsClassSide.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// Stands in for the settings screen's class side: records what the store asks
// of it, and what the state held at that moment.
class RecordingSettings : public SettingsClassSide {
public:
    // Keeps a reference, so the store has to outlive it; the tests declare the store first.
    explicit RecordingSettings(const AppStateStore& store) : store_(store) {}
    void notifyAllSettingsKeys() override
    {
        calls.push_back("notifyAllSettingsKeys");
        // Read during the call itself, because a look after the reload could not tell whether the
        // file's value was in place in time.
        enablePlaybackAtNotify = store_.getAppStateForKey(S("enablePlayback"));
    }
    void setDefaults() override
    {
        calls.push_back("setDefaults");
        stringCountAtDefaults = store_.globalDict().size();
    }
    std::vector<std::string> calls;
    Value enablePlaybackAtNotify;
    int stringCountAtDefaults = -1;

private:
    const AppStateStore& store_;
};

// A capture that cannot be opened gives the null dictionary, so callers assert on isNull first and
// fail there instead of at some later comparison.
Dict fixtureResult(const char* name)
{
    QFile file(QStringLiteral(KALVEX_CAPTURES "/jsonrpc/") + S(name));
    if (!file.open(QIODevice::ReadOnly))
        return Dict::null();
    return Json::read(file.readAll()).toDict().value(S("result")).toDict();
}

class AppStateStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder above the documents folder is what setRoot gets back in TearDown. It is saved
        // before the assertion, since TearDown runs even when SetUp fails.
        previousRoot_ = QFileInfo(Paths::documents()).absolutePath();
        ASSERT_TRUE(home_.isValid());
        Paths::setRoot(home_.path());
        Log::setSink([this](const QString& line) { log_ << line; });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it has to go before the fixture does.
        Log::setSink({});
        Paths::setRoot(previousRoot_);
    }

    // A failed assertion leaves only this helper, and the test goes on. The bytes are flushed when
    // the file object closes at the end of the scope.
    static void writeDocument(const QString& name, const QByteArray& bytes)
    {
        QFile file(Paths::documentPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static Dict readDocument(const QString& name)
    {
        bool ok = false;
        return PropertyList::read(Paths::readFile(Paths::documentPath(name)), &ok).toDict();
    }
    // Matches any part of a line, so tests need not know the whole message.
    bool logged(const QString& part) const
    {
        for (const auto& line : log_) {
            if (line.contains(part))
                return true;
        }
        return false;
    }

    QTemporaryDir home_;
    QStringList log_;
    QString previousRoot_;
};

// Covers text, integer, list, negative number and nested reply, since each has to come back with
// its own type and not merely as something similar.
TEST_F(AppStateStoreTest, StateAndStringsRoundTripWithNullsLeftOut)
{
    const Dict serverinfo = fixtureResult("serverstatus.json");
    ASSERT_FALSE(serverinfo.isNull());
    {
        AppStateStore store;
        store.addAppState(S("1"), S("preventSleep"));
        store.addAppState(1, S("enablePlayback"));
        store.addAppState(List{S("myMusicArtists"), S("ZorvoHelp")}, S("tabOrder"));
        store.addAppState(-7, S("negative"));
        store.addAppState(serverinfo, S("serverinfo"));  // its player has "uuid": null
        store.appState().insert(S("gone"), Value());     // as a model editing the dictionary directly
        store.addGlobalDict(Dict{{S("CANCEL"), S("Abbrechen")}});
        EXPECT_TRUE(store.storeAppData());
    }
    // The two are uuid inside the nested player and gone at the top level, so nulls have to be
    // dropped at both depths.
    EXPECT_TRUE(logged(S("ZVCacheApp: left out 2 null values")));

    AppStateStore next;
    RecordingSettings settings(next);
    next.setSettingsClassSide(&settings);
    EXPECT_TRUE(next.reloadAppData());
    EXPECT_EQ(next.getAppStateForKey(S("preventSleep")).toString(), S("1"));
    // A stored integer must not come back as text, just as the text 1 above stays text.
    EXPECT_TRUE(next.getAppStateForKey(S("enablePlayback")).isInt());
    EXPECT_EQ(next.getAppStateForKey(S("tabOrder")).toList().size(), 2);
    EXPECT_EQ(next.getAppStateForKey(S("negative")).toInt(), -7);
    EXPECT_FALSE(next.appState().contains(S("gone")));
    const Dict player = next.getAppStateForKey(S("serverinfo")).toDict().value(S("players_loop")).toList().at(0).toDict();
    EXPECT_EQ(player.value(S("playerid")).toString(), S("02:00:00:00:00:01"));
    EXPECT_FALSE(player.contains(S("uuid")));
    EXPECT_EQ(next.globalDictString(S("CANCEL"), S("Cancel")), S("Abbrechen"));
    // The order counts: the loaded settings are announced before the defaults are filled in.
    EXPECT_EQ(settings.calls, (std::vector<std::string>{"notifyAllSettingsKeys", "setDefaults"}));
}

// The file holds the text 0 while memory holds the number 1. The file must win, and must have won
// by the time notifyAllSettingsKeys is called.
TEST_F(AppStateStoreTest, FileValuesReplaceEarlyWritesBeforeTheSettingsAreAnnounced)
{
    {
        AppStateStore store;
        store.addAppState(S("0"), S("enablePlayback"));
        ASSERT_TRUE(store.storeAppData());
    }
    AppStateStore next;
    RecordingSettings settings(next);
    next.setSettingsClassSide(&settings);
    next.addAppState(1, S("enablePlayback"));  // written before launch read the file
    ASSERT_TRUE(next.reloadAppData());
    EXPECT_EQ(settings.enablePlaybackAtNotify.toString(), S("0"));
    EXPECT_FALSE(next.boolAppStateForKey(S("enablePlayback")));
}

// One kind of damage: the name labels the test case, the bytes become the state file.
struct DamagedFile {
    const char* name;
    QByteArray bytes;
};
// googletest finds this overload by the argument's type and prints the name in place of the raw
// bytes.
void PrintTo(const DamagedFile& file, std::ostream* os) { *os << file.name; }

// A binary property list keeps its offset table and trailer at the end. Half of these bytes
// therefore still begins with a proper header but cannot be resolved, which is the truncated case
// below.
QByteArray validStateBytes()
{
    Dict d;
    for (int i = 0; i < 20; ++i)
        d.insert(QStringLiteral("key%1").arg(i), QStringLiteral("value %1").arg(i));
    return PropertyList::writeBinary(d);
}

class DamagedStateFile : public AppStateStoreTest, public ::testing::WithParamInterface<DamagedFile> {};

// Whatever the damage, the reload reports failure, announces no loaded settings and asks only for
// the defaults.
TEST_P(DamagedStateFile, GivesOnlyTheDefaultsSkipsTheStringCacheAndRecovers)
{
    writeDocument(S("ZVCacheApp"), GetParam().bytes);
    // This string cache is intact, so its absence after the reload can only come from the
    // unreadable state file.
    writeDocument(S("ZVCacheDict"), PropertyList::writeBinary(Dict{{S("CACHED"), S("text")}}));

    AppStateStore store;
    RecordingSettings settings(store);
    store.setSettingsClassSide(&settings);
    EXPECT_FALSE(store.reloadAppData());
    EXPECT_TRUE(logged(S("Plist not returned, error: ")));
    EXPECT_EQ(settings.calls, std::vector<std::string>{"setDefaults"});
    EXPECT_TRUE(store.appState().isEmpty());
    EXPECT_FALSE(store.globalDict().contains(S("CACHED")));

    // The next save replaces the damaged file with a readable one.
    EXPECT_TRUE(store.addAppState(S("1"), S("keepConnection"), true));
    EXPECT_EQ(readDocument(S("ZVCacheApp")).value(S("keepConnection")).toString(), S("1"));
}

// The list case is a well-formed property list with the wrong kind of root, so parsing alone is
// not enough to accept a file. The names become part of the test names and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStateFile,
    ::testing::Values(DamagedFile{"Text", QByteArray("this is no property list")},
                      DamagedFile{"TruncatedBinary", validStateBytes().left(validStateBytes().size() / 2)},
                      DamagedFile{"BinaryHeaderOnly", QByteArray("bplist00")},
                      DamagedFile{"Empty", QByteArray()},
                      DamagedFile{"ListInsteadOfDictionary", PropertyList::writeBinary(List{1, 2})}),
    [](const ::testing::TestParamInfo<DamagedFile>& info) { return std::string(info.param.name); });

// Ends like a damaged file, with the defaults alone and no cached strings, but is told apart from
// one by its log line.
TEST_F(AppStateStoreTest, MissingStateFileGivesOnlyTheDefaults)
{
    writeDocument(S("ZVCacheDict"), PropertyList::writeBinary(Dict{{S("CACHED"), S("text")}}));
    AppStateStore store;
    RecordingSettings settings(store);
    store.setSettingsClassSide(&settings);
    EXPECT_FALSE(store.reloadAppData());
    EXPECT_TRUE(logged(S("Data file not returned.")));
    EXPECT_EQ(settings.calls, std::vector<std::string>{"setDefaults"});
    EXPECT_TRUE(store.globalDict().isEmpty());
}

// The dependence runs one way: an unreadable string cache is logged and leaves the table empty,
// yet the reload succeeds and the state is kept.
TEST_F(AppStateStoreTest, DamagedStringCacheKeepsTheState)
{
    writeDocument(S("ZVCacheApp"), PropertyList::writeBinary(Dict{{S("useBigCover"), S("1")}}));
    writeDocument(S("ZVCacheDict"), QByteArray("bplist00 damaged"));
    AppStateStore store;
    EXPECT_TRUE(store.reloadAppData());
    EXPECT_TRUE(store.boolAppStateForKey(S("useBigCover")));
    EXPECT_TRUE(logged(S("Plist not returned, error: ")));
    EXPECT_TRUE(store.globalDict().isEmpty());
}

class BlockedFile : public AppStateStoreTest, public ::testing::WithParamInterface<const char*> {};

// Runs once with each of the two files blocked. The save reports failure both times, but what may
// happen to the other file differs.
TEST_P(BlockedFile, FailedWriteIsReportedAndAStateNotWrittenKeepsBothFiles)
{
    const QString blocked = S(GetParam());
    const bool stateBlocked = blocked == S("ZVCacheApp");
    const QString other = stateBlocked ? S("ZVCacheDict") : S("ZVCacheApp");
    // The other file as an earlier save left it; a folder in the blocked file's place,
    // so that the atomic write cannot put the file there.
    writeDocument(other, PropertyList::writeBinary(Dict{{S("EARLIER"), S("kept")}}));
    ASSERT_TRUE(QDir().mkpath(Paths::documentPath(blocked)));

    AppStateStore store;
    store.addGlobalDict(Dict{{S("SETTINGS"), S("Einstellungen")}});
    EXPECT_FALSE(store.addAppState(S("1"), S("preventSleep"), true));
    EXPECT_TRUE(logged(blocked + S(" not stored")));
    const Dict written = readDocument(other);
    // A failed state write must leave the string cache as it was. A failed string write must not
    // keep the new state from its file.
    if (stateBlocked) {
        EXPECT_EQ(written, (Dict{{S("EARLIER"), S("kept")}}));
    } else {
        EXPECT_TRUE(written.contains(S("preventSleep")));
    }
    EXPECT_EQ(store.getAppStateForKey(S("preventSleep")).toString(), S("1"));  // memory unchanged
}

INSTANTIATE_TEST_SUITE_P(Files, BlockedFile, ::testing::Values("ZVCacheApp", "ZVCacheDict"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The root is a plain file, so no documents folder can exist below it. Saving, reading one file
// and reloading each have to report failure.
TEST_F(AppStateStoreTest, NoDocumentsFolderFailsCleanly)
{
    const QString notAFolder = home_.filePath(S("plain-file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Paths::setRoot(notAFolder);

    AppStateStore store;
    EXPECT_FALSE(store.removeAppStateForKey(S("openTab"), true));
    EXPECT_TRUE(logged(S("Documents directory not found!")));
    EXPECT_FALSE(store.applicationDataFromFile(S("ZVCacheApp")).has_value());
    EXPECT_FALSE(store.reloadAppData());
}

// Follows one token through its sources: the cache gives A, the built-in strings replace it with
// Cancel, and the server's reply ends with C.
TEST_F(AppStateStoreTest, StringSourcesReplaceEachOtherInOrder)
{
    {
        AppStateStore store;
        store.addGlobalDict(Dict{{S("CANCEL"), S("A")}, {S("ONLY_CACHED"), S("kept")}});
        ASSERT_TRUE(store.storeAppData());
    }
    AppStateStore store;
    int changes = 0;
    QObject::connect(&store, &AppStateStore::stringTableChanged, [&changes] { ++changes; });
    ASSERT_TRUE(store.reloadAppData());
    EXPECT_EQ(store.globalDictString(S("CANCEL"), S("x")), S("A"));

    store.parseTXT2GlobalDict4CurrentLanguage();
    EXPECT_EQ(store.globalDictString(S("CANCEL"), S("x")), S("Cancel"));
    EXPECT_EQ(store.globalDictString(S("LOADING"), S("x")), S("Loading..."));
    // Sources are merged token by token, so one that the strings file lacks keeps its cached text.
    EXPECT_EQ(store.globalDictString(S("ONLY_CACHED"), S("x")), S("kept"));

    store.removeGlobalDictStrings({S("CANCEL")});
    // The texts of a reply are under its data key.
    store.addGlobalDictComet(Dict{{S("data"), Dict{{S("CANCEL"), S("C")}}}});
    EXPECT_EQ(store.globalDictString(S("CANCEL"), S("x")), S("C"));
    // Counting began before the reload, so the reload, the parse, the removal and the reply
    // together may signal only once.
    EXPECT_EQ(changes, 1);

    // Texts from the server reach the cache at the next save.
    ASSERT_TRUE(store.storeAppData());
    EXPECT_EQ(readDocument(S("ZVCacheDict")).value(S("CANCEL")).toString(), S("C"));
}

// The five tokens are removed before the reply is applied, so any text found afterwards comes from
// the reply and not from the earlier table.
TEST_F(AppStateStoreTest, GetstringReplyWithANullLeavesTheTokenRemoved)
{
    Dict result = fixtureResult("getstring.json");
    ASSERT_FALSE(result.isNull());
    // The capture is altered to carry a null, which must not be stored as an entry.
    result.insert(S("PLUGIN_BIOGRAPHY"), Value());

    AppStateStore store;
    store.parseTXT2GlobalDict4CurrentLanguage();
    store.addGlobalDict(Dict{{S("PLUGIN_BIOGRAPHY"), S("Biography")}, {S("PLUGIN_ALBUMREVIEW"), S("Album Review")}});
    store.removeGlobalDictStrings(S("PLUGIN_PODCAST,PLAYLIST_INFO,PLUGIN_ALBUMREVIEW,PLUGIN_ALBUMCREDITS,PLUGIN_BIOGRAPHY").split(u','));
    store.addGlobalDictComet(Dict{{S("channel"), S("/slim/request")}, {S("data"), result}});

    EXPECT_FALSE(store.globalDict().contains(S("PLUGIN_BIOGRAPHY")));
    // An absent token and an empty text both lead to the caller's default, though only the first
    // is missing from the table.
    EXPECT_EQ(store.globalDictString(S("PLUGIN_BIOGRAPHY"), S("none")), S("none"));
    EXPECT_EQ(store.globalDictString(S("PLUGIN_ALBUMREVIEW"), S("none")), S("none"));  // the server's empty text
    EXPECT_EQ(store.globalDictString(S("PLUGIN_PODCAST"), S("none")), S("Podcasts"));
    EXPECT_EQ(store.globalDictString(S("PLAYLIST_INFO"), S("none")), S("Playlist Info"));
}

// The replies are a null, a text, a list, a data entry that is a list, and a dictionary with
// result where data belongs. None may alter the table or raise the signal.
TEST_F(AppStateStoreTest, MalformedGetstringRepliesAreIgnored)
{
    AppStateStore store;
    store.addGlobalDict(Dict{{S("PLAY"), S("Play")}});
    int changes = 0;
    QObject::connect(&store, &AppStateStore::stringTableChanged, [&changes] { ++changes; });
    for (const Value& reply : {Value(), Value(S("[ERR]")), Value(List{1}), Value(Dict{{S("data"), List{S("PLAY")}}}),
                               Value(Dict{{S("result"), Dict{{S("PLAY"), S("x")}}}})}) {
        store.addGlobalDictComet(reply);
    }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(store.globalDictString(S("PLAY"), S("none")), S("Play"));
}

// Only a non-empty text counts as a translation; an empty text, a number, a list and an absent
// token each give the default.
TEST_F(AppStateStoreTest, GlobalDictStringDefaults)
{
    AppStateStore store;
    store.addGlobalDict(Dict{{S("TEXT"), S("Text")}, {S("EMPTY"), S("")}, {S("NUMBER"), 5}, {S("LIST"), List{S("a")}}});
    EXPECT_EQ(store.globalDictString(S("TEXT"), S("d")), S("Text"));
    for (const char* token : {"EMPTY", "NUMBER", "LIST", "MISSING"})
        EXPECT_EQ(store.globalDictString(S(token), S("d")), S("d")) << token;
    // A null default has to come back null, not as an empty string.
    EXPECT_TRUE(store.globalDictString(S("MISSING"), QString()).isNull());
}

TEST_F(AppStateStoreTest, StringsFileGivesEnglishOnlyAndAMissingFileIsLogged)
{
    const QString path = home_.filePath(S("strings.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A token stands on its own line, and each line below it holds a tab, a language, a tab and
    // the text. GERMAN_ONLY has no EN line, so parsing must leave its cached text alone.
    file.write("# comment\nGERMAN_ONLY\n\tDE\tNur deutsch\nBOTH\n\tDE\tBeide\n\tEN\tBoth\n");
    file.close();

    AppStateStore store;
    store.addGlobalDict(Dict{{S("GERMAN_ONLY"), S("cached")}});
    store.parseTXT2GlobalDict4CurrentLanguage(path);
    EXPECT_EQ(store.globalDictString(S("GERMAN_ONLY"), S("d")), S("cached"));
    EXPECT_EQ(store.globalDictString(S("BOTH"), S("d")), S("Both"));

    store.parseTXT2GlobalDict4CurrentLanguage(home_.filePath(S("missing.txt")));
    EXPECT_TRUE(logged(S("No texts read from")));
    // Still GERMAN_ONLY and BOTH: a file that gives no texts neither adds nor clears entries.
    EXPECT_EQ(store.globalDict().size(), 2);
}

TEST_F(AppStateStoreTest, BuiltInStringsFileHasEnglishForEveryToken)
{
    ASSERT_TRUE(QFile::exists(S(":/strings.txt")));
    const Dict table = dictionaryFromTabSeparatedFile(S(":/strings.txt"));
    ASSERT_FALSE(table.isNull());
    // A lower bound, so that adding tokens does not break the test while a table cut short does.
    EXPECT_GT(table.size(), 50);
    for (const auto& [token, languages] : table.entries())
        EXPECT_FALSE(languages.toDict().value(S("EN")).toString().isEmpty()) << token.toStdString();
    // Whether the server has these decides which track-menu entries show.
    for (const char* token : {"PLUGIN_ALBUMREVIEW", "PLUGIN_ALBUMCREDITS", "PLUGIN_BIOGRAPHY"})
        EXPECT_FALSE(table.contains(S(token))) << token;
}

TEST_F(AppStateStoreTest, SwitchValuesAsTheReadersTakeThem)
{
    AppStateStore store;
    const std::vector<std::pair<Value, bool>> cases = {
        {S("1"), true}, {S("0"), false}, {S(""), false}, {S("1.0"), true}, {S("yes"), true}, {S("no"), false},
        {1, true},      {0, false},      {2.5, true},    {0.0, false},     {true, true},     {List{1}, false},
    };
    for (const auto& [value, expected] : cases) {
        store.addAppState(value, S("switch"));
        EXPECT_EQ(store.boolAppStateForKey(S("switch")), expected) << value.debugText().toStdString();
    }
    // A key that was never set reads as off.
    EXPECT_FALSE(store.boolAppStateForKey(S("missing")));
}

// The store is installed by pointer and destroyed at the end of the inner scope, so the shared
// delegate must stop answering from it by then.
TEST_F(AppStateStoreTest, InstalledStoreAnswersForTheModelsUntilItIsGone)
{
    {
        AppStateStore store;
        AppDelegate::install(&store);
        EXPECT_TRUE(AppDelegate::shared().addAppState(S("1"), S("inhibitPushout"), true));
        EXPECT_EQ(readDocument(S("ZVCacheApp")).value(S("inhibitPushout")).toString(), S("1"));
    }
    // Only asks that the saved text is gone, and leaves open what is returned in its place.
    EXPECT_FALSE(AppDelegate::shared().getAppStateForKey(S("inhibitPushout")).isString());
}

}  // namespace

// Works on plain values without files or the store: a stored record, the running version and the
// time go in, the new record and the answer come out.
TEST(RatingQuestion, TheFifteenthStartOfAVersionAsksAtMostOnceInTenMillionSeconds)
{
    using RatingQuestion::advance;
    // A fixed time keeps the limit of 1.0e7 seconds exact: a question 9.0e6 seconds ago still
    // blocks the next one, one 1.1e7 seconds ago does not.
    const double now = 2.0e9;
    const struct {
        const char* name;
        Value stored;
        qint64 count;
        bool ask;
    } cases[] = {
        {"absent", Value(), 0, false},
        {"not a record", Value("junk"), 0, false},
        {"another version", Dict{{"startCount", 14}, {"lastStartVersion", "0.9"}}, 0, false},
        {"a start", Dict{{"startCount", 3}, {"lastStartVersion", "1.0"}}, 4, false},
        {"the fifteenth", Dict{{"startCount", 14}, {"lastStartVersion", "1.0"}}, 15, true},
        {"asked lately", Dict{{"startCount", 14}, {"lastStartVersion", "1.0"}, {"askDate", now - 9.0e6}}, 15, false},
        {"asked long ago", Dict{{"startCount", 14}, {"lastStartVersion", "1.0"}, {"askDate", now - 1.1e7}}, 15, true},
        {"past the fifteenth", Dict{{"startCount", 15}, {"lastStartVersion", "1.0"}}, 16, false},
    };
    // An unusable record or another version starts the count at 0; otherwise it rises by one. A
    // stored 14 becomes 15 and may ask, while a stored 15 becomes 16 and is past the only start
    // that asks.
    for (const auto& c : cases) {
        const RatingQuestion::Step step = advance(c.stored, S("1.0"), now);
        // The fallback of -1 keeps a missing count from passing as the expected 0.
        EXPECT_EQ(step.entry.value(S("startCount")).toInt(-1), c.count) << c.name;
        EXPECT_EQ(step.entry.value(S("lastStartVersion")).toString(), S("1.0")) << c.name;
        EXPECT_EQ(step.ask, c.ask) << c.name;
        if (c.ask) {
            // Asking also stamps the record with the current time, which is what later starts are
            // measured against.
            EXPECT_EQ(step.entry.value(S("askDate")).toDouble(), now) << c.name;
        }
    }
    // The stored record is not changed behind the state's back.
    const Dict stored{{"startCount", 3}, {"lastStartVersion", "1.0"}};
    // The step's own record would count 4 here, while the one passed in has to stay at 3.
    advance(Value(stored), S("1.0"), now);
    EXPECT_EQ(stored.value(S("startCount")).toInt(), 3);
}
