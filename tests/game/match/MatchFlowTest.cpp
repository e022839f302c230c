#include "engine/log/Log.hpp"

#include "game/combat/CombatStats.hpp"
#include "game/player/PlayerMove.hpp"

#include "tests/game/match/MatchGame.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using game::GameMode;
using matchtest::MatchGame;

/// What the client was told of its match, in order.
struct ClientView {
    int prepared = 0;
    std::optional<engine::Vec3> transition;
    std::optional<double> goTime;
    std::vector<std::pair<int, int>> alive;
    std::optional<game::MatchResult> ended;
};

// A whole match on the server, run as a player sees it: he readies alone, waits out the bot fill,
// is placed, counts down, fights the bots and wins; the backend keeps his gold and no win.
TEST(MatchFlow, ALonePlayerQueuesFightsTheBotsAndWins) {
    engine::log::CaptureSink log;
    MatchGame game(1, 3, true);
    ASSERT_TRUE(game.isConnected);
    ClientView view;
    game::LobbyPlayer& own = game.Own(0);
    own.OnPrepareMatchStart.Subscribe(&view, [&view] { ++view.prepared; });
    own.OnMatchTransition.Subscribe(&view, [&view](engine::Vec3 at, bool inMatch) {
        if (inMatch) view.transition = at;
    });
    own.OnMatchCountdown.Subscribe(&view, [&view](double goTime) { view.goTime = goTime; });
    own.OnAlivePlayerCount.Subscribe(&view, [&view](int alive, int total) { view.alive.emplace_back(alive, total); });
    own.OnMatchEnded.Subscribe(&view, [&view](const game::MatchResult& result) { view.ended = result; });
    const int goldBefore = game.Stored(0).gold;

    own.CmdSetReady(true, GameMode::Deathmatch);
    ASSERT_TRUE(game.StepUntil([&] { return view.prepared == 1; }, 1200));
    EXPECT_TRUE(log.Contains("[Bots] 1 Spieler wartet seit 15 s (Deathmatch) – Match mit 3 Bots."));
    ASSERT_TRUE(game.StepUntil([&] { return view.goTime.has_value(); }, 300));
    ASSERT_TRUE(view.transition.has_value());
    EXPECT_NEAR(view.transition->x, MatchGame::ArenaSpacing, 3.01f);
    EXPECT_TRUE(log.Contains("Match 0 startet"));
    ASSERT_TRUE(game.StepUntil([&] { return !view.alive.empty(); }));
    EXPECT_EQ(view.alive.back(), std::make_pair(4, 4));
    EXPECT_FALSE(own.GetObject().Get<game::PlayerMove>()->canMove.Get());
    ASSERT_TRUE(game.StepUntil([&] { return own.GetObject().Get<game::PlayerMove>()->canMove.Get(); }, 300));

    game::Match& match = *game.Games().GetMatch(0);
    std::vector<game::LobbyPlayer*> bots;
    for (const auto& entry : match.players) {
        if (entry->isBot.Get()) bots.push_back(entry.Get());
    }
    ASSERT_EQ(bots.size(), 3u);
    // The bots' brains take over once their own delay after the go has passed: each logs its
    // start line and leaves its platform.
    std::vector<engine::Vec2> atGo;
    for (game::LobbyPlayer* bot : bots) atGo.push_back(bot->GetObject().Position().XY());
    game.StepSeconds(3.0);
    for (std::size_t i = 0; i < bots.size(); ++i) {
        SCOPED_TRACE(bots[i]->GetObject().Name());
        EXPECT_TRUE(log.Contains("[Bots] " + bots[i]->GetObject().Name() + ": Team "));
        EXPECT_GT(engine::Vec2::Distance(bots[i]->GetObject().Position().XY(), atGo[i]), 0.5f);
    }
    net::NetworkIdentity* me = game.Record(0).GetObject().Get<net::NetworkIdentity>();
    const std::string lastBot = game::MatchManager::PlayerName(bots.back());
    game::CombatStats::Of(game.Games().GetWorld()).RecordAttack(me);
    for (game::LobbyPlayer* bot : bots) {
        game.StepSeconds(1.0);
        ASSERT_TRUE(MatchGame::Kill(*bot, me));
    }
    ASSERT_TRUE(game.StepUntil([&] { return view.ended.has_value(); }));
    EXPECT_TRUE(view.ended->won);
    EXPECT_EQ(view.ended->placement, 1);
    EXPECT_EQ(view.ended->kills, 3);
    EXPECT_EQ(view.ended->totalPlayers, 4);
    EXPECT_EQ(view.ended->goldReward, 4 + 2 * 3 + 1);
    EXPECT_EQ(view.ended->survivedSeconds, 5) << "whole seconds from the go to the third kill";
    ASSERT_GE(view.alive.size(), 3u);
    EXPECT_EQ(view.alive.back(), std::make_pair(1, 4));
    EXPECT_EQ(game.Toast(0).Text(), lastBot + " was defeated by player0!");
    EXPECT_FALSE(match.reserved);
    EXPECT_TRUE(log.Contains("[Balance] Match 0 (Deathmatch, 4 Spieler")) << "the reset hands the balance table to the log";
    ASSERT_TRUE(game.StepUntil([&] { return game.Stored(0).gold == goldBefore + 11; }, 300));
    EXPECT_EQ(game.Stored(0).wonMatches, 0) << "no win over bots";
    EXPECT_EQ(game.Record(0).currentMatchId.Get(), 0) << "he stays on his end screen until he returns";
    game.StepSeconds(game::MatchManager::BotDespawnDelaySeconds + 0.5);
    for (const game::Player* player : game::Player::ActivePlayers(game.ServerWorld())) {
        EXPECT_FALSE(player->GetObject().Get<game::LobbyPlayer>()->isBot.Get()) << "every bot is gone";
    }
    for (const engine::log::Line& line : log.Lines()) {
        EXPECT_NE(line.level, engine::log::Level::Error) << line.text;
    }
}

}  // namespace
