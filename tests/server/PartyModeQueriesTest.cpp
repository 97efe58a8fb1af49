/*
 * Checks how the party mode queries turn stored application state into blocks and a set of hidden
 * items. The fixture installs its own delegate, the tests write switches into it through set, and
 * the static queries are then asked for their answers. The delegate must be installed before the
 * first query.
 */
#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "PartyModeQueries.h"

#include <gtest/gtest.h>

namespace {
// The Value columns are what is stored, where a null Value means the key is absent. The bool
// columns are the expected answers.
struct Case {
    const char* name;
    Value enabled, kids, playlist, players;
    bool blockPlay, blockPlaylist, blockPlayers;
};

class PartyModeQueriesTest : public ::testing::Test {
protected:
    void SetUp() override { AppDelegate::install(&delegate_); }
    // Uninstalled here because delegate_ is destroyed with the fixture, after TearDown.
    void TearDown() override { AppDelegate::install(nullptr); }
    void set(QLatin1String key, const Value& v)
    {
        if (v.isNull())
            delegate_.removeAppStateForKey(key);
        else
            delegate_.addAppState(v, key);
    }
    AppDelegate delegate_;
};
}

TEST_F(PartyModeQueriesTest, BlocksFollowTheStoredSwitchesInEitherForm)
{
    const Case cases[] = {
        // First launch: party mode on as a number, kids mode on: nothing is blocked.
        {"first launch", 1, 1, Value(), Value(), false, false, false},
        {"kids mode off", "1", "0", Value(), Value(), true, false, false},
        {"kids mode missing", 1, Value(), Value(), Value(), true, false, false},
        {"playlist blocked", "1", "1", "1", Value(), false, true, false},
        {"players blocked", 1, 1, "0", "1", false, false, true},
        {"party mode off overrides all", "0", "0", "1", "1", false, false, false},
        {"party mode missing", Value(), "0", "1", "1", false, false, false},
    };
    // Each pass writes or removes all four keys, so no case inherits a switch from the one before.
    for (const Case& c : cases) {
        set(AppStateKey::partyModeEnabled, c.enabled);
        set(AppStateKey::partyModeKidsMode, c.kids);
        set(AppStateKey::partyModeBlockPlaylistManagement, c.playlist);
        set(AppStateKey::partyModeBlockPlayerManagement, c.players);
        EXPECT_EQ(PartyModeQueries::blockPlay(), c.blockPlay) << c.name;
        EXPECT_EQ(PartyModeQueries::blockPlaylist(), c.blockPlaylist) << c.name;
        EXPECT_EQ(PartyModeQueries::blockPlayerManagement(), c.blockPlayers) << c.name;
    }
}

TEST_F(PartyModeQueriesTest, IgnoreItemsIsACopyWithThePlayerSettingsWhenManagementIsBlocked)
{
    Dict stored{{QStringLiteral("randomplay"), Dict{{QStringLiteral("text"), "Random Mix"}}}};
    set(AppStateKey::partyModeIgnoreItems, stored);
    set(AppStateKey::partyModeEnabled, "0");
    // With party mode off the result is empty, although a dictionary is stored.
    EXPECT_TRUE(PartyModeQueries::ignoreItems().isEmpty());

    set(AppStateKey::partyModeEnabled, 1);
    Dict hidden = PartyModeQueries::ignoreItems();
    EXPECT_EQ(hidden.keys(), QStringList{QStringLiteral("randomplay")});
    hidden.insert(QStringLiteral("extra"), 1);
    EXPECT_FALSE(stored.contains(QStringLiteral("extra")));

    set(AppStateKey::partyModeBlockPlayerManagement, "1");
    EXPECT_TRUE(PartyModeQueries::ignoreItems().contains(QStringLiteral("settingsPlayer")));
    EXPECT_FALSE(stored.contains(QStringLiteral("settingsPlayer")));

    set(AppStateKey::partyModeIgnoreItems, "not a dictionary");
    // A stored value of the wrong type counts as no items. Player management is still blocked from
    // the step above, so its own entry is the only one left.
    EXPECT_EQ(PartyModeQueries::ignoreItems().keys(), QStringList{QStringLiteral("settingsPlayer")});
}
