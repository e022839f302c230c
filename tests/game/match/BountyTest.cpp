#include "engine/log/Log.hpp"

#include "game/drop_loot/NetworkChest.hpp"
#include "game/player/PlayerStats.hpp"

#include "tests/game/match/MatchGame.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using game::GameMode;
using matchtest::MatchGame;

// Who holds the bounty after a death, by the kills of the living: the threshold is 1 kill up to
// four players and 2 from five; only a sole leader gets it; a holder keeps it while no one is
// ahead of him.
TEST(Bounty, GoesToTheSoleLeaderPastTheThresholdAndAHolderKeepsItOnATie) {
    struct Case {
        const char* name;
        std::vector<int> kills;
        int holder;
        int expected;
    };
    // The last entry of every case dies without a killer and without the bounty.
    const std::vector<Case> cases{
        {"four players, first kill", {1, 0, 0, 0}, -1, 0},
        {"six players, one kill is not enough", {1, 0, 0, 0, 0, 0}, -1, -1},
        {"six players, two kills", {0, 2, 1, 0, 0, 0}, -1, 1},
        {"a tie gives nobody the bounty", {1, 1, 0, 0}, -1, -1},
        {"the holder keeps it on equal kills", {2, 2, 0, 0}, 0, 0},
        {"a holder behind a tie keeps it", {1, 2, 2, 0}, 0, 0},
        {"a sole leader takes it from the holder", {1, 2, 0, 0}, 0, 1},
    };
    MatchGame game(0, 8);
    ASSERT_TRUE(game.isConnected);
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<game::LobbyPlayer*> entries;
        std::vector<engine::Handle<game::LobbyPlayer>> handles;
        for (std::size_t i = 0; i < c.kills.size(); ++i) {
            game::LobbyPlayer& player = game.AddLobbyPlayer("p" + std::to_string(serial++));
            player.matchKills = c.kills[i];
            player.hasBounty = static_cast<int>(i) == c.holder;
            entries.push_back(&player);
            handles.emplace_back(&player);
        }
        game::Match* match = game.Games().CreateMatch(handles, GameMode::Deathmatch);
        ASSERT_NE(match, nullptr);
        game::LobbyPlayer& dead = *entries.back();
        ASSERT_TRUE(MatchGame::Kill(dead));
        game.Matches().UpdateBounty(*match, dead, nullptr);
        for (std::size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i]->hasBounty.Get(), static_cast<int>(i) == c.expected) << "entry " << i;
    }
}

// Six players, so the killer's one kill wins him no bounty of his own: the claim is announced to
// the match, a bonus chest lands where the holder fell and the killer rises two levels.
TEST(Bounty, KillingTheHolderIsClaimedWithAChestAndALevel) {
    MatchGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0, 1}, GameMode::Deathmatch, 4);
    ASSERT_EQ(match.PlayerCount(), 6);
    game.StepSeconds(game::MatchManager::StartCountdownSeconds + 0.2);
    game::LobbyPlayer& hunter = game.Record(0);
    game::LobbyPlayer& claimer = game.Record(1);
    std::vector<game::LobbyPlayer*> bots;
    for (const auto& entry : match.players) {
        if (entry.Get()->isBot.Get()) bots.push_back(entry.Get());
    }
    ASSERT_EQ(bots.size(), 4u);

    ASSERT_TRUE(MatchGame::Kill(*bots[0], hunter.Identity()));
    EXPECT_FALSE(hunter.hasBounty.Get()) << "one kill of six players";
    ASSERT_TRUE(MatchGame::Kill(*bots[1], hunter.Identity()));
    EXPECT_TRUE(hunter.hasBounty.Get());
    ASSERT_TRUE(game.StepUntil([&] { return game.Toast(0).Text() == "There is a bounty on YOU! Everyone sees you!"; }));
    ASSERT_TRUE(game.StepUntil([&] { return game.Toast(1).Text() == "Bounty on player0! Hunt them for a reward!"; }));

    const int levelBefore = claimer.Stats()->Level();
    const std::size_t lootBefore = match.loot.size();
    const engine::Vec3 fell = hunter.GetObject().Position();
    ASSERT_TRUE(MatchGame::Kill(hunter, claimer.Identity()));
    EXPECT_FALSE(hunter.hasBounty.Get());
    EXPECT_FALSE(claimer.hasBounty.Get());
    EXPECT_EQ(claimer.Stats()->Level(), levelBefore + 2);
    ASSERT_EQ(match.loot.size(), lootBefore + 1);
    const engine::Object& chest = *match.loot.back().Get();
    EXPECT_TRUE(chest.Get<game::NetworkChest>()->IsBonus());
    EXPECT_FALSE(chest.Get<game::NetworkChest>()->IsBeacon());
    EXPECT_FLOAT_EQ(chest.Position().x, fell.x);
    EXPECT_FLOAT_EQ(chest.Position().y, fell.y);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(game.StepUntil([&] { return game.Toast(i).Text() == "player1 claimed the bounty on player0!"; }))
            << game.Toast(i).Text();
    }
}

// A holder who falls to no player loses the bounty with a word and leaves no chest.
TEST(Bounty, AHolderLostToNoPlayerIsGone) {
    MatchGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0, 1}, GameMode::Deathmatch, 2);
    game.StepSeconds(game::MatchManager::StartCountdownSeconds + 0.2);
    game::LobbyPlayer& holder = game.Record(0);
    game::LobbyPlayer* bot = nullptr;
    for (const auto& entry : match.players) {
        if (entry.Get()->isBot.Get()) bot = entry.Get();
    }
    ASSERT_TRUE(MatchGame::Kill(*bot, holder.Identity()));
    ASSERT_TRUE(holder.hasBounty.Get());
    const std::size_t lootBefore = match.loot.size();
    ASSERT_TRUE(MatchGame::Kill(holder));
    EXPECT_FALSE(holder.hasBounty.Get());
    EXPECT_EQ(match.loot.size(), lootBefore) << "no chest without a killer";
    EXPECT_TRUE(game.StepUntil([&] { return game.Toast(1).Text() == "The bounty on player0 is gone!"; }))
        << game.Toast(1).Text();
}

// The holder's death that leaves one player alive ends the bounty without a word or a reward.
TEST(Bounty, TheHoldersDeathLeavingOneAliveIsSilent) {
    MatchGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0, 1}, GameMode::Deathmatch, 1);
    game.StepSeconds(game::MatchManager::StartCountdownSeconds + 0.2);
    game::LobbyPlayer& holder = game.Record(0);
    game::LobbyPlayer& last = game.Record(1);
    game::LobbyPlayer* bot = nullptr;
    for (const auto& entry : match.players) {
        if (entry.Get()->isBot.Get()) bot = entry.Get();
    }
    ASSERT_TRUE(MatchGame::Kill(*bot, holder.Identity()));
    ASSERT_TRUE(holder.hasBounty.Get());
    const int levelBefore = last.Stats()->Level();
    ASSERT_TRUE(MatchGame::Kill(holder, last.Identity()));
    EXPECT_FALSE(holder.hasBounty.Get());
    EXPECT_EQ(last.Stats()->Level(), levelBefore + 1) << "the kill's level only";
    EXPECT_FALSE(game.StepUntil([&] { return game.Toast(1).Text().find("bounty") != std::string::npos; }, 50));
}

// The test trigger gives the bounty at once in every live match, to its first living bot, or
// else its first living player; matches counting down or not started are left alone.
TEST(Bounty, TheTestTriggerMarksTheFirstLivingBotOfEveryLiveMatch) {
    engine::log::CaptureSink log;
    MatchGame game(3);
    ASSERT_TRUE(game.isConnected);
    game::Match& withBots = game.StartWith({0}, GameMode::Deathmatch, 2);
    game::Match& alone = game.StartWith({1}, GameMode::Deathmatch);
    EXPECT_EQ(game.Matches().SetBountyForTest(), 0) << "both still count down";
    game.StepSeconds(game::MatchManager::StartCountdownSeconds + 0.2);
    std::vector<game::LobbyPlayer*> bots;
    for (const auto& entry : withBots.players) {
        if (entry.Get()->isBot.Get()) bots.push_back(entry.Get());
    }
    ASSERT_EQ(bots.size(), 2u);
    ASSERT_TRUE(MatchGame::Kill(*bots[0]));
    game::Match* unstarted = game.Games().CreateMatch({&game.Record(2)}, GameMode::Deathmatch);
    ASSERT_NE(unstarted, nullptr);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(game.Matches().SetBountyForTest(), 2) << "the two live matches";
        EXPECT_TRUE(bots[1]->hasBounty.Get()) << "the first bot still alive";
        EXPECT_FALSE(bots[0]->hasBounty.Get());
        EXPECT_FALSE(game.Record(0).hasBounty.Get());
        EXPECT_TRUE(game.Record(1).hasBounty.Get()) << "no bot in his match";
        EXPECT_FALSE(game.Record(2).hasBounty.Get()) << "his match has not started";
    }
    const std::string prey = game::MatchManager::PlayerName(bots[1]);
    EXPECT_TRUE(game.StepUntil([&] { return game.Toast(0).Text() == "Bounty on " + prey + "! Hunt them for a reward!"; }))
        << game.Toast(0).Text();
    EXPECT_TRUE(game.StepUntil([&] { return game.Toast(1).Text() == "There is a bounty on YOU! Everyone sees you!"; }))
        << game.Toast(1).Text();
    EXPECT_EQ(alone.PlayerCount(), 1);

    game::MatchManager* onClient = game::MatchManager::Instance(game.ClientWorld(0));
    ASSERT_NE(onClient, nullptr);
    EXPECT_EQ(onClient->SetBountyForTest(), 0) << "no server there";
    EXPECT_TRUE(log.Contains("MatchManager.SetBountyForTest"));
}

}  // namespace
