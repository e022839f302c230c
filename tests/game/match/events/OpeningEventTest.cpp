#include "game/drop_loot/LootTemplates.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/match/VolcanoEvent.hpp"
#include "game/monsters/CyclopsAI.hpp"

#include "tests/game/match/events/EventGame.hpp"

#include <gtest/gtest.h>

namespace {

using game::Match;
using game::MatchManager;
using matchtest::EventGame;

/// Restarts the match in arena 0 until its opening draw gives a guardian.
Match& StartGuardianMatch(EventGame& game, const std::vector<int>& humans) {
    for (int attempt = 0; attempt < 40; ++attempt) {
        Match& match = game.StartWith(humans, game::GameMode::Deathmatch);
        if (match.guardianArmed) return match;
        game.Matches().ResetMatch(match);
    }
    ADD_FAILURE() << "no guardian drawn in 40 starts";
    return game.StartWith(humans, game::GameMode::Deathmatch);
}

class Guardian : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game.isConnected); }
    game::NetworkChest& GreatChest(const Match& match, engine::Vec2 offset) {
        const engine::Vec3 at = match.centerPosition + engine::Vec3{offset.x, offset.y, 0.0f};
        return *game.ServerWorld().Instantiate(game::LootTemplates::ChestName, at)->Get<game::NetworkChest>();
    }
    EventGame game{2};
};

// The hint comes 2 s after the go; the first opening of the great chest wakes the guardian beyond
// the chest as seen from the opener (straight up for one standing on it), once, with both texts.
TEST_F(Guardian, TheHintComesAfterTheGoAndTheChestWakesTheGuardianOnce) {
    Match& match = StartGuardianMatch(game, {0, 1});
    game.Watch([&] { return match.goTime >= 0.0; }, 400);
    game.Watch([&] { return game.SinceGo(match) >= 1.9; }, 200);
    EXPECT_EQ(game.Times(0, MatchManager::GuardianHintText), 0);
    game.WatchSeconds(0.3);
    EXPECT_EQ(game.Times(0, MatchManager::GuardianHintText), 1);
    EXPECT_EQ(game.Times(1, MatchManager::GuardianHintText), 1);

    game::NetworkChest& chest = GreatChest(match, {5.0f, 5.0f});
    game.Record(0).GetObject().SetPosition(chest.GetObject().Position());
    const std::size_t monsters = match.monsters.size();
    game.Matches().OnGiantChestOpened(chest, game.Record(0).GetObject());
    EXPECT_FALSE(match.guardianArmed);
    ASSERT_EQ(match.monsters.size(), monsters + 1);
    const engine::Object& cyclops = *match.monsters.back().Get();
    EXPECT_EQ(cyclops.Position().XY(), chest.GetObject().Position().XY() + (engine::Vec2{0.0f, 3.2f}));
    EXPECT_TRUE(cyclops.Get<game::CyclopsAI>()->isGuardian.Get());
    game.Matches().OnGiantChestOpened(chest, game.Record(1).GetObject());
    EXPECT_EQ(match.monsters.size(), monsters + 1);
    game.WatchSeconds(0.2);
    EXPECT_EQ(game.Times(0, MatchManager::GuardianPreyText), 1);
    EXPECT_EQ(game.Times(1, MatchManager::PlayerName(&game.Record(0)) + MatchManager::GuardianOthersText), 1);
    EXPECT_EQ(game.Times(1, MatchManager::GuardianPreyText), 0);
}

// A chest opened before the hint silences it; the trigger wakes one in every live match, on the far
// side of the centre from the first living human.
TEST_F(Guardian, AnEarlyOpeningSilencesTheHintAndTheTriggerWakesEveryLiveMatch) {
    Match& match = StartGuardianMatch(game, {0});
    game.Watch([&] { return match.goTime >= 0.0; }, 400);
    const engine::Vec2 centre = match.centerPosition.XY();
    game.Record(0).GetObject().SetPosition(match.centerPosition - engine::Vec3{1.0f, 0.0f, 0.0f});
    EXPECT_EQ(game.Matches().WakeGuardianForTest(), 1);
    EXPECT_FALSE(match.guardianArmed);
    EXPECT_EQ(match.monsters.back().Get()->Position().XY(), centre + (engine::Vec2{3.2f, 0.0f}));
    game.WatchSeconds(2.5);
    EXPECT_EQ(game.Times(0, MatchManager::GuardianHintText), 0);
    EXPECT_EQ(game.Times(0, MatchManager::GuardianPreyText), 1);
}

// A run reset in its countdown and taken again: neither the old run's volcano nor its hint acts
// in the new run, which has only its own hint.
TEST_F(Guardian, AResetRunLeavesNoVolcanoAndNoHintToTheNextRun) {
    Match& old = StartGuardianMatch(game, {0});
    game.Matches().StartCoroutine(game::VolcanoEvent::Run(game.Matches(), old.matchId, old.runNumber, false));
    game.Step(10);
    game.Matches().ResetMatch(old);
    Match& next = StartGuardianMatch(game, {0});
    ASSERT_EQ(&next, &old);
    game.Watch([&] { return next.goTime >= 0.0; }, 400);
    game.Watch([&] { return game.SinceGo(next) >= 12.0; }, 800);
    EXPECT_LT(next.volcanoStart, 0.0);
    EXPECT_EQ(game.Times(0, game::VolcanoEvent::EruptText), 0);
    EXPECT_EQ(game.Times(0, MatchManager::GuardianHintText), 1);
}

}  // namespace
