/*
 * Checks how the notifier registry fans an announcement out to player targets: who is called, with
 * which operations and in what order. Tests register Recorder targets with bit masks, announce a
 * word of event bits through launch, and compare the journal with the expected entries. The
 * recorders of a test share one journal, so it shows the order across targets as well as the order
 * within one. It only grows, so a test that announces more than once clears it in between.
 */
#include "ZVAnnounce.h"
#include "ZVNotifierRegistry.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// A player-registry target that writes "name:operation" into a shared journal.
class Recorder : public QObject, public PlayerAnnounce {
public:
    Recorder(std::string name, Calls& journal) : name_(std::move(name)), journal_(journal) {}
    void announcePlayerChange(ZVPlayer*) override { note("change"); }
    void announcePlayerAdded(ZVPlayer*) override { note("added"); }
    void announcePlayerRemoved(ZVPlayer*) override { note("removed"); }
    void announcePlayersReordered() override { note("reordered"); }
    // Runs after the entry is written, so a test can change the registry or destroy a target in
    // the middle of an announcement.
    std::function<void()> onCall;

private:
    void note(const char* what)
    {
        journal_.push_back(name_ + ":" + what);
        if (onCall)
            onCall();
    }
    std::string name_;
    // Held by reference, so the journal must outlive the recorder. Here it is a fixture member and
    // the recorders are created inside the test bodies.
    Calls& journal_;
};

// Maps each announced bit to its operation, in the player model's class-launch order.
void launch(const ZVNotifierRegistry<PlayerAnnounce>& registry, uint32_t events)
{
    registry.announce(
        events,
        [](PlayerAnnounce& target, uint32_t bit) {
            switch (bit) {
            // Null is enough for the player because Recorder ignores its arguments.
            case PlayerEvent::CurrentPlayerChanged: target.announcePlayerChange(nullptr); break;
            case PlayerEvent::PlayerAdded: target.announcePlayerAdded(nullptr); break;
            case PlayerEvent::PlayerRemoved: target.announcePlayerRemoved(nullptr); break;
            case PlayerEvent::PlayersReordered: target.announcePlayersReordered(); break;
            // Recorder does not override this operation, so it does not reach note.
            case PlayerEvent::PlaylistChanged: target.announcePlaylistChanged(nullptr); break;
            default: break;
            }
        },
        {PlayerEvent::PlayersReordered, PlayerEvent::CurrentPlayerChanged, PlayerEvent::PlaylistChanged});
}

class NotifierRegistryTest : public ::testing::Test {
protected:
    ZVNotifierRegistry<PlayerAnnounce> registry;
    Calls journal;
};

TEST_F(NotifierRegistryTest, RegisteringAgainAddsBitsToTheOneRecord)
{
    Recorder t("T", journal);
    registry.registerNotifier(&t, 1);
    registry.registerNotifier(&t, 16);
    // Masks are combined with OR: 1 | 16 | 0 gives 17, and the zero neither clears bits nor adds a
    // record.
    registry.registerNotifier(&t, 0);
    EXPECT_EQ(registry.count(), 1);
    EXPECT_EQ(registry.maskFor(&t), 17u);

    registry.registerNotifier(static_cast<Recorder*>(nullptr), 4);
    EXPECT_EQ(registry.count(), 1);
}

TEST_F(NotifierRegistryTest, MaskSelectsTheRecordAndTheWordDecidesTheCalls)
{
    Recorder onlyReordered("R", journal);
    Recorder current("C", journal);
    registry.registerNotifier(&onlyReordered, 16);
    registry.registerNotifier(&current, 1);

    launch(registry, PlayerEvent::CurrentPlayerChanged);
    EXPECT_EQ(journal, Calls{"C:change"});

    journal.clear();
    // The mask 16 of R matches only the reordered bit, yet R gets the change call too: a mask
    // decides whether a target is reached, and a reached target gets the whole word. R comes first
    // because it was registered first.
    launch(registry, PlayerEvent::CurrentPlayerChanged | PlayerEvent::PlayersReordered);
    EXPECT_EQ(journal, (Calls{"R:reordered", "R:change", "C:reordered", "C:change"}));

    journal.clear();
    launch(registry, PlayerEvent::PlayerAdded);
    EXPECT_TRUE(journal.empty());
}

TEST_F(NotifierRegistryTest, BitsOutsideTheOrderFollowFromTheLowestUp)
{
    Recorder t("T", journal);
    registry.registerNotifier(&t, 0xffffffffu);
    // The change bit is in launch's order list and goes first. The other two are not, so they
    // follow by bit value, whatever order the word is written in.
    launch(registry, PlayerEvent::PlayerRemoved | PlayerEvent::PlayerAdded | PlayerEvent::CurrentPlayerChanged);
    EXPECT_EQ(journal, (Calls{"T:change", "T:added", "T:removed"}));
}

TEST_F(NotifierRegistryTest, ChangesDuringAnAnnouncementApplyToTheNextOne)
{
    Recorder a("A", journal);
    Recorder b("B", journal);
    Recorder late("L", journal);
    registry.registerNotifier(&a, 1);
    registry.registerNotifier(&b, 1);
    // Runs inside A's call. B is still called in that round and L is not; both changes show in the
    // second round. The callback then runs again, which leaves one record for L.
    a.onCall = [&] {
        registry.unregisterNotifiersForTarget(&b);
        registry.registerNotifier(&late, 1);
    };

    launch(registry, 1);
    EXPECT_EQ(journal, (Calls{"A:change", "B:change"}));

    journal.clear();
    launch(registry, 1);
    EXPECT_EQ(journal, (Calls{"A:change", "L:change"}));
}

TEST_F(NotifierRegistryTest, TargetThatIsGoneIsSkipped)
{
    Recorder a("A", journal);
    auto b = std::make_unique<Recorder>("B", journal);
    auto never = std::make_unique<Recorder>("N", journal);
    Recorder c("C", journal);
    registry.registerNotifier(&a, 1);
    registry.registerNotifier(b.get(), 1);
    registry.registerNotifier(never.get(), 1);
    registry.registerNotifier(&c, 17);
    never.reset();                   // gone without unregistering
    // A is called twice, for reordered and for change, so this runs twice; resetting an empty
    // unique_ptr does nothing.
    a.onCall = [&] { b.reset(); };   // freed by an earlier target mid-announcement

    launch(registry, PlayerEvent::CurrentPlayerChanged | PlayerEvent::PlayersReordered);
    EXPECT_EQ(journal, (Calls{"A:reordered", "A:change", "C:reordered", "C:change"}));
    // The records of B and N no longer count, which leaves A and C.
    EXPECT_EQ(registry.count(), 2);

    // A new target, wherever it lands in memory, starts with its own bits only.
    Recorder fresh("F", journal);
    registry.registerNotifier(&fresh, 4);
    EXPECT_EQ(registry.maskFor(&fresh), 4u);
    EXPECT_EQ(registry.count(), 3);
}

TEST_F(NotifierRegistryTest, UnregisteringRemovesOnlyThatTargetAndKeepsTheOrder)
{
    Recorder a("A", journal);
    Recorder b("B", journal);
    Recorder c("C", journal);
    for (Recorder* t : {&a, &b, &c})
        registry.registerNotifier(t, 4);
    registry.unregisterNotifiersForTarget(&b);
    // Unregistering a target twice, or passing null, leaves the other records alone.
    registry.unregisterNotifiersForTarget(&b);
    registry.unregisterNotifiersForTarget(nullptr);
    launch(registry, PlayerEvent::PlayerRemoved);
    EXPECT_EQ(journal, (Calls{"A:removed", "C:removed"}));
    EXPECT_EQ(registry.maskFor(&b), 0u);
}

}  // namespace
