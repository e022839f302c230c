#include "game/combat/TeamIdentity.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/model/ItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"

#include "tests/game/match/MatchGame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using game::GameMode;
using game::LobbyPlayer;
using matchtest::MatchGame;

int TeamOf(const LobbyPlayer& player) { return player.GetObject().Get<game::TeamIdentity>()->teamId.Get(); }

// Duos first, each on one parity (so team mates of a four-slot ring stand opposite); ties go to
// team 0; the slots left over are the bots'. Many seeds, since the lists are shuffled.
TEST(GameManager, TeamSlotsKeepDuosTogetherAndFillTheSmallerTeam) {
    MatchGame game(0);
    game::GameManager& games = game.Games();
    LobbyPlayer& a = game.AddLobbyPlayer("a");
    LobbyPlayer& b = game.AddLobbyPlayer("b");
    LobbyPlayer& c = game.AddLobbyPlayer("c");
    LobbyPlayer& d = game.AddLobbyPlayer("d");
    LobbyPlayer& solo = game.AddLobbyPlayer("solo");
    MatchGame::MakeDuo(a, b);
    MatchGame::MakeDuo(c, d);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const auto twoDuos = games.TeamSlots({&a, &c, &b, &d}, 4);
        ASSERT_EQ(twoDuos.size(), 4u);
        EXPECT_EQ(twoDuos[0] % 2, twoDuos[2] % 2) << "a and b on one team";
        EXPECT_EQ(twoDuos[1] % 2, twoDuos[3] % 2) << "c and d on one team";
        EXPECT_NE(twoDuos[0] % 2, twoDuos[1] % 2);
        EXPECT_EQ(std::set<int>(twoDuos.begin(), twoDuos.end()), (std::set<int>{0, 1, 2, 3}));

        const auto duoAndSolo = games.TeamSlots({&a, &b, &solo}, 3);
        EXPECT_EQ(std::set<int>({duoAndSolo[0], duoAndSolo[1]}), (std::set<int>{0, 2})) << "the duo takes team 0";
        EXPECT_EQ(duoAndSolo[2], 1) << "the solo fights alone as team 1";

        const auto soloAndBots = games.TeamSlots({&solo}, 4);
        ASSERT_EQ(soloAndBots.size(), 4u);
        EXPECT_EQ(soloAndBots[0] % 2, 0) << "a tie goes to team 0";
        int botsOnTeamZero = 0;
        for (std::size_t i = 1; i < soloAndBots.size(); ++i) botsOnTeamZero += soloAndBots[i] % 2 == 0 ? 1 : 0;
        EXPECT_EQ(botsOnTeamZero, 1);
    }
    // A partner outside the match leaves the player a solo.
    const auto alone = games.TeamSlots({&a, &solo}, 2);
    EXPECT_EQ(std::set<int>(alone.begin(), alone.end()), (std::set<int>{0, 1}));
}

// The set-up gives the team by slot: the slot itself in Deathmatch, its parity in Team
// Deathmatch; four humans stand on a permutation of the four slots.
TEST(GameManager, AStartGivesTeamsBySlotPerMode) {
    for (const GameMode mode : {GameMode::Deathmatch, GameMode::TeamDeathmatch}) {
        SCOPED_TRACE(static_cast<int>(mode));
        MatchGame game(0);
        std::vector<engine::Handle<LobbyPlayer>> players;
        for (int i = 0; i < 4; ++i) players.emplace_back(&game.AddLobbyPlayer("p" + std::to_string(i)));
        game::Match* match = game.Games().CreateMatch(players, mode);
        game.Games().StartMatch(*match);
        std::set<int> slots;
        for (const auto& entry : match->players) {
            const engine::Vec3 offset = entry->GetObject().Position() - match->centerPosition;
            const int slot =
                static_cast<int>(std::lround(std::atan2(offset.y, offset.x) / (3.14159265f / 2.0f)) + 4) % 4;
            slots.insert(slot);
            EXPECT_EQ(TeamOf(*entry.Get()), mode == GameMode::Deathmatch ? slot : slot % 2);
        }
        EXPECT_EQ(slots.size(), 4u);
    }
}

// The starter weapon goes only to a player without a weapon, with its toast.
TEST(GameManager, OnlyAPlayerWithoutAWeaponGetsTheStarterWeaponAndItsToast) {
    MatchGame game(2);
    ASSERT_TRUE(game.isConnected);
    const auto starter = game::ItemDatabase::Instance(game.ServerWorld())->GetItem(game::GameManager::StarterWeaponId);
    ASSERT_NE(starter, nullptr);
    EXPECT_EQ(starter->Name, "Bronze Sword");
    auto* armed = game.Record(1).GetObject().Get<game::NetworkEquipment>();
    armed->Equip(dynamic_cast<const game::EquippableItemSO*>(
        game::ItemDatabase::Instance(game.ServerWorld())->GetItem(2002).get()));
    game.StartWith({0, 1}, GameMode::Deathmatch);
    EXPECT_EQ(game.Record(0).GetObject().Get<game::NetworkEquipment>()->CurrentWeapon()->ItemID,
              game::GameManager::StarterWeaponId);
    EXPECT_EQ(armed->CurrentWeapon()->ItemID, 2002);
    ASSERT_TRUE(game.StepUntil([&] { return game.Toast(0).Text() == "You received a Bronze Sword."; }));
    game.Step(20);
    EXPECT_NE(game.Toast(1).Text(), "You received a Bronze Sword.");
}

}  // namespace
