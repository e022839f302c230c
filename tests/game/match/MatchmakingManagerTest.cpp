#include "engine/log/Log.hpp"

#include "tests/game/match/MatchGame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::GameMode;
using game::LobbyPlayer;
using matchtest::MatchGame;

std::vector<std::string> NamesOf(const std::vector<LobbyPlayer*>& players) {
    std::vector<std::string> names;
    for (const LobbyPlayer* player : players)
        names.push_back(player->GetObject().Get<game::PlayerAccount>()->playerName.Get());
    return names;
}

// Units in registry order; a unit is taken while it fits in four players, a smaller one later
// may still fit; fewer than two units form nothing.
TEST(MatchmakingManager, UnitsAreTakenInOrderWhileTheyFitInFourPlayers) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> units;
        std::vector<std::string> taken;
    };
    const std::vector<Case> cases{
        {"solo, duo, duo", {{"a"}, {"b", "c"}, {"d", "e"}}, {"a", "b", "c"}},
        {"duo, duo, solo", {{"a", "b"}, {"c", "d"}, {"e"}}, {"a", "b", "c", "d"}},
        {"duo, duo, duo", {{"a", "b"}, {"c", "d"}, {"e", "f"}}, {"a", "b", "c", "d"}},
        {"five solos", {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}, {"a", "b", "c", "d"}},
        {"a lone duo", {{"a", "b"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchGame game(0);
        for (const auto& unit : c.units) {
            std::vector<LobbyPlayer*> members;
            for (const std::string& name : unit) {
                members.push_back(&game.AddLobbyPlayer(name));
                MatchGame::Ready(*members.back(), GameMode::Deathmatch);
            }
            if (members.size() == 2) MatchGame::MakeDuo(*members[0], *members[1]);
        }
        const auto units = game.Matchmaker().ReadyUnits(GameMode::Deathmatch);
        ASSERT_EQ(units.size(), c.units.size());
        EXPECT_EQ(NamesOf(game.Matchmaker().TakeUnits(units)), c.taken);
    }
}

// Bots, players of another mode, players in a match and unready ones are no units; a duo whose
// partner is not ready waits as a whole, and a partner who does not name the player back leaves
// him a solo.
TEST(MatchmakingManager, OnlyReadyLobbyHumansOfTheModeQueueAndADuoWaitsAsAWhole) {
    MatchGame game(0);
    LobbyPlayer& solo = game.AddLobbyPlayer("solo");
    LobbyPlayer& bot = game.AddLobbyPlayer("bot");
    LobbyPlayer& other = game.AddLobbyPlayer("other");
    LobbyPlayer& busy = game.AddLobbyPlayer("busy");
    LobbyPlayer& idle = game.AddLobbyPlayer("idle");
    LobbyPlayer& waiting = game.AddLobbyPlayer("waiting");
    LobbyPlayer& unreadyPartner = game.AddLobbyPlayer("unreadyPartner");
    LobbyPlayer& oneSided = game.AddLobbyPlayer("oneSided");
    for (LobbyPlayer* p : {&solo, &bot, &busy, &waiting, &oneSided}) MatchGame::Ready(*p, GameMode::TeamDeathmatch);
    MatchGame::Ready(other, GameMode::Deathmatch);
    MatchGame::Ready(idle, GameMode::TeamDeathmatch, false);
    MatchGame::Ready(unreadyPartner, GameMode::TeamDeathmatch, false);
    bot.isBot = true;
    busy.currentMatchId = 1;
    MatchGame::MakeDuo(waiting, unreadyPartner);
    oneSided.partnerNetId = idle.NetId();

    const auto units = game.Matchmaker().ReadyUnits(GameMode::TeamDeathmatch);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(NamesOf(units[0]), std::vector<std::string>{"solo"});
    EXPECT_EQ(NamesOf(units[1]), std::vector<std::string>{"oneSided"});

    MatchGame::Ready(unreadyPartner, GameMode::TeamDeathmatch);
    const auto withDuo = game.Matchmaker().ReadyUnits(GameMode::TeamDeathmatch);
    ASSERT_EQ(withDuo.size(), 3u);
    EXPECT_EQ(NamesOf(withDuo[1]), (std::vector<std::string>{"waiting", "unreadyPartner"}));
}

// Two ready players form a match at the check that the second ready brings forward: reserved at
// once, started after the lobby's 2.5 s hold.
TEST(MatchmakingManager, TwoReadySolosAreInAMatchWithinASecondOfTheSecondReady) {
    MatchGame game(2);
    ASSERT_TRUE(game.isConnected);
    game.Own(0).CmdSetReady(true, GameMode::Deathmatch);
    game.StepSeconds(3.0);
    EXPECT_EQ(game.Games().GetMatch(0), nullptr) << "one unit alone forms no match";
    game.Own(1).CmdSetReady(true, GameMode::Deathmatch);
    ASSERT_TRUE(game.StepUntil([&] { return game.Record(1).isReady.Get(); }));
    const double readyAt = game.fixture.ServerTime();
    ASSERT_TRUE(game.StepUntil([&] { return game.Games().GetMatch(0) != nullptr; }));
    EXPECT_LE(game.fixture.ServerTime() - readyAt, 1.0);
    game::Match& match = *game.Games().GetMatch(0);
    EXPECT_TRUE(match.reserved);
    EXPECT_FALSE(game.Record(0).isReady.Get());
    EXPECT_EQ(match.PlayerCount(), 2);
    ASSERT_TRUE(game.StepUntil([&] { return match.hasStarted; }));
    EXPECT_NEAR(game.fixture.ServerTime() - readyAt, 2.5, 1.0);
    EXPECT_FALSE(match.hasBots);
    EXPECT_EQ(game.Record(0).currentMatchId.Get(), 0);
}

// The wait belongs to the mode: a lone Team Deathmatch solo gets three bots after 15 s, a lone
// duo two.
TEST(MatchmakingManager, ALoneUnitGetsABotMatchAfterFifteenSeconds) {
    struct Case {
        int humans;
        int bots;
    };
    for (const Case& c : {Case{1, 3}, Case{2, 2}}) {
        SCOPED_TRACE(c.humans);
        engine::log::CaptureSink log;
        MatchGame game(0);
        std::vector<LobbyPlayer*> unit;
        for (int i = 0; i < c.humans; ++i) {
            unit.push_back(&game.AddLobbyPlayer("p" + std::to_string(i)));
            MatchGame::Ready(*unit.back(), GameMode::TeamDeathmatch);
        }
        if (c.humans == 2) MatchGame::MakeDuo(*unit[0], *unit[1]);
        game.StepSeconds(14.0);
        EXPECT_EQ(game.Games().GetMatch(0), nullptr);
        ASSERT_TRUE(game.StepUntil([&] { return game.Games().GetMatch(0) != nullptr; }, 150));
        EXPECT_EQ(game.Games().GetMatch(0)->botsToAdd, c.bots);
        EXPECT_TRUE(log.Contains("[Bots] " + std::to_string(c.humans) +
                                 " Spieler wartet seit 15 s (TeamDeathmatch) – Match mit " + std::to_string(c.bots) +
                                 " Bots."));
        ASSERT_TRUE(game.StepUntil([&] { return game.Games().GetMatch(0)->hasStarted; }));
        EXPECT_EQ(game.Games().GetMatch(0)->PlayerCount(), 4);
        EXPECT_TRUE(game.Games().GetMatch(0)->hasBots);
    }
}

// Every arena busy: the waiting player is told once, and his bot match starts at the first check
// after an arena is free again.
TEST(MatchmakingManager, BusyArenasTellTheWaitingPlayerOnceAndHisBotMatchFollowsTheReset) {
    MatchGame game(1, 1);
    ASSERT_TRUE(game.isConnected);
    int toasts = 0;
    game::Match* busy = game.Games().CreateMatch({}, GameMode::Deathmatch);
    game.Own(0).CmdSetReady(true, GameMode::Deathmatch);
    ASSERT_TRUE(game.StepUntil([&] { return game.Toast(0).Text() == game::MatchmakingManager::BusyMessage; }, 1200));
    EXPECT_EQ(game.Toast(0).Type(), game::UIMessage::MessageType::Info);
    game.Toast(0).Clear();
    for (int second = 0; second < 20; ++second) {
        game.StepSeconds(1.0);
        if (game.Toast(0).Text() == game::MatchmakingManager::BusyMessage) ++toasts;
    }
    EXPECT_EQ(toasts, 0) << "told once";
    EXPECT_TRUE(busy->players.empty());

    game.Matches().ReleaseMatch(busy);
    ASSERT_TRUE(game.StepUntil([&] { return busy->reserved; }, 100));
    EXPECT_EQ(busy->botsToAdd, 3);
    ASSERT_TRUE(game.StepUntil([&] { return busy->hasStarted; }));
    EXPECT_EQ(game.Record(0).currentMatchId.Get(), 0);
}

}  // namespace
