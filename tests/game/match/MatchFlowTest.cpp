#include "engine/log/Log.hpp"
#include "engine/math/Random.hpp"
#include "engine/ui/Image.hpp"

#include "net/core/NetworkClient.hpp"

#include "game/combat/CombatStats.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/ui/ScreenFader.hpp"
#include "game/visuals/CloudShadowLayer.hpp"

#include "tests/game/match/MatchGame.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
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
    std::optional<game::MatchResult> defeat;
};

/// A lone player on a match server of three arenas, readying for Deathmatch from his own client
/// and watched through what that client is told.
class LoneMatch {
public:
    /// `arenaCount` 0: the scene's own arenas.
    LoneMatch(int arenaCount, bool withScreens, std::uint64_t seed = 0x5eed) : game(1, arenaCount, withScreens) {
        game.ServerWorld().random = engine::Random(seed);
        game::LobbyPlayer& own = game.Own(0);
        own.OnPrepareMatchStart.Subscribe(&view, [this] { ++view.prepared; });
        own.OnMatchTransition.Subscribe(&view, [this](engine::Vec3 at, bool inMatch) {
            if (inMatch) view.transition = at;
        });
        own.OnMatchCountdown.Subscribe(&view, [this](double goTime) { view.goTime = goTime; });
        own.OnAlivePlayerCount.Subscribe(&view, [this](int alive, int total) { view.alive.emplace_back(alive, total); });
        own.OnMatchEnded.Subscribe(&view, [this](const game::MatchResult& result) { view.ended = result; });
        own.OnShowDefeat.Subscribe(&view, [this](const game::MatchResult& result) { view.defeat = result; });
        if (!withScreens) {
            // The screens are not drawn, but the way into a match fades through the fader.
            game.ClientWorld(0).Build("Fader", [](engine::Object& object) {
                object.Add<game::ScreenFader>().fadeImage = &object.Add<engine::ui::Image>();
            });
        }
        serverBefore = Ids(game.NetServer().Spawned());
        clientBefore = Ids(net::NetworkContext::Of(game.ClientWorld(0)).Client().Spawned());
    }

    /// Readies alone, waits out the bot fill and the hold and counts down to the go, when he can move.
    void PlayUntilTheGo() {
        view = {};
        game.Own(0).CmdSetReady(true, GameMode::Deathmatch);
        // Nothing moves in the lobby while he waits: long frames make the 15 s pass quickly.
        ASSERT_TRUE(StepUntil([&] { return view.prepared == 1; }, 200, 0.1));
        ASSERT_TRUE(game.StepUntil([&] { return view.goTime.has_value(); }, 300));
        ASSERT_TRUE(view.transition.has_value());
        ASSERT_TRUE(game.StepUntil([&] { return !view.alive.empty(); }));
        EXPECT_EQ(view.alive.back(), std::make_pair(4, 4));
        ASSERT_TRUE(game.StepUntil([&] { return Own().GetObject().Get<game::PlayerMove>()->canMove.Get(); }, 300));
    }

    [[nodiscard]] game::LobbyPlayer& Own() { return game.Own(0); }
    [[nodiscard]] game::Match& Match0() { return *game.Games().GetMatch(0); }
    [[nodiscard]] std::vector<game::LobbyPlayer*> Bots() {
        std::vector<game::LobbyPlayer*> bots;
        for (const auto& entry : Match0().players)
            if (entry && entry->isBot.Get()) bots.push_back(entry.Get());
        return bots;
    }

    /// Back from the end screen (or out of a running match) to the lobby, and the bots given
    /// time to leave.
    void ReturnToLobby() {
        Own().CmdReturnToLobby();
        ASSERT_TRUE(game.StepUntil([&] { return Own().IsInLobby() && game.Record(0).IsInLobby(); }, 600));
        game.StepSeconds(game::MatchManager::BotDespawnDelaySeconds + 0.5);
    }

    /// The arena's match has left nothing behind: no bot, and no networked object on the server
    /// or the client that was not there before the first match; every list of the match empty.
    void ExpectArenaFreeAndEmpty() {
        for (const game::Player* player : game::Player::ActivePlayers(game.ServerWorld()))
            EXPECT_FALSE(player->GetObject().Get<game::LobbyPlayer>()->isBot.Get()) << "every bot is gone";
        EXPECT_EQ(Left(game.NetServer().Spawned(), serverBefore), std::vector<std::string>{}) << "on the server";
        EXPECT_EQ(Left(net::NetworkContext::Of(game.ClientWorld(0)).Client().Spawned(), clientBefore),
                  std::vector<std::string>{})
            << "on the client";
        const game::Match& match = Match0();
        EXPECT_FALSE(match.reserved);
        EXPECT_FALSE(match.hasStarted);
        EXPECT_TRUE(match.players.empty());
        EXPECT_TRUE(match.monsters.empty());
        EXPECT_TRUE(match.trees.empty());
        EXPECT_TRUE(match.loot.empty());
        EXPECT_TRUE(match.platforms.empty());
        EXPECT_TRUE(match.placeables.empty());
    }

    void ExpectNoErrorLine() {
        for (const engine::log::Line& line : log.Lines()) EXPECT_NE(line.level, engine::log::Level::Error) << line.text;
    }

    bool StepUntil(const std::function<bool()>& condition, int maxFrames, double frameSeconds) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (condition()) return true;
            game.fixture.game->Step(1, frameSeconds);
        }
        return condition();
    }

    engine::log::CaptureSink log;
    MatchGame game;
    ClientView view;

private:
    using SpawnedMap = std::map<std::uint32_t, engine::Handle<net::NetworkIdentity>>;

    static std::map<std::uint32_t, bool> Ids(const SpawnedMap& spawned) {
        std::map<std::uint32_t, bool> ids;
        for (const auto& [id, identity] : spawned)
            if (identity.Get()) ids[id] = true;
        return ids;
    }
    static std::vector<std::string> Left(const SpawnedMap& spawned, const std::map<std::uint32_t, bool>& before) {
        std::vector<std::string> left;
        for (const auto& [id, identity] : spawned) {
            const net::NetworkIdentity* object = identity.Get();
            // The weather's clouds drift over every arena, in a match or not.
            if (!object || object->GetObject().IsDestroyed() || before.contains(id) ||
                object->GetObject().Get<game::CloudShadowLayer>())
                continue;
            left.push_back(object->GetObject().Name() + " #" + std::to_string(id));
        }
        return left;
    }

    std::map<std::uint32_t, bool> serverBefore;
    std::map<std::uint32_t, bool> clientBefore;
};

// A whole match on the server, run as a player sees it: he readies alone, waits out the bot fill,
// is placed, counts down, fights the bots and wins; the backend keeps his gold and no win. Back
// in the lobby the arena is empty, and his next match is played in the same arena.
TEST(MatchFlow, ALonePlayerFightsTheBotsWinsReturnsAndPlaysTheNextMatchInTheSameArena) {
    LoneMatch lone(0, true);
    MatchGame& game = lone.game;
    ASSERT_TRUE(game.isConnected);
    const int goldBefore = game.Stored(0).gold;

    lone.PlayUntilTheGo();
    EXPECT_TRUE(lone.log.Contains("[Bots] 1 Spieler wartet seit 15 s (Deathmatch) – Match mit 3 Bots."));
    EXPECT_TRUE(lone.log.Contains("Match 0 startet"));
    EXPECT_NEAR(lone.view.transition->x, MatchGame::ArenaSpacing, 3.01f);

    std::vector<game::LobbyPlayer*> bots = lone.Bots();
    ASSERT_EQ(bots.size(), 3u);
    // The bots' brains take over once their own delay after the go has passed: each logs its
    // start line and leaves its platform.
    std::vector<engine::Vec2> atGo;
    for (game::LobbyPlayer* bot : bots) atGo.push_back(bot->GetObject().Position().XY());
    game.StepSeconds(3.0);
    for (std::size_t i = 0; i < bots.size(); ++i) {
        SCOPED_TRACE(bots[i]->GetObject().Name());
        EXPECT_TRUE(lone.log.Contains("[Bots] " + bots[i]->GetObject().Name() + ": Team "));
        EXPECT_GT(engine::Vec2::Distance(bots[i]->GetObject().Position().XY(), atGo[i]), 0.5f);
    }
    net::NetworkIdentity* me = game.Record(0).GetObject().Get<net::NetworkIdentity>();
    const std::string lastBot = game::MatchManager::PlayerName(bots.back());
    game::CombatStats::Of(game.Games().GetWorld()).RecordAttack(me);
    for (game::LobbyPlayer* bot : bots) {
        game.StepSeconds(1.0);
        ASSERT_TRUE(MatchGame::Kill(*bot, me));
    }
    const ClientView& view = lone.view;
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
    EXPECT_FALSE(lone.Match0().reserved);
    EXPECT_TRUE(lone.log.Contains("[Balance] Match 0 (Deathmatch, 4 Spieler")) << "the reset hands the balance table to the log";
    ASSERT_TRUE(game.StepUntil([&] { return game.Stored(0).gold == goldBefore + 11; }, 300));
    EXPECT_EQ(game.Stored(0).wonMatches, 0) << "no win over bots";
    EXPECT_EQ(game.Record(0).currentMatchId.Get(), 0) << "he stays on his end screen until he returns";

    lone.ReturnToLobby();
    {
        SCOPED_TRACE("after the first match");
        lone.ExpectArenaFreeAndEmpty();
    }

    lone.PlayUntilTheGo();
    EXPECT_EQ(lone.log.Count("Match 0 startet"), 2) << "the free arena 0 is taken again";
    EXPECT_NEAR(lone.view.transition->x, MatchGame::ArenaSpacing, 3.01f);
    EXPECT_EQ(lone.Bots().size(), 3u);
    EXPECT_FALSE(lone.Match0().monsters.empty()) << "populated anew";
    game.StepSeconds(2.0);
    lone.ReturnToLobby();
    {
        SCOPED_TRACE("after leaving the second match");
        lone.ExpectArenaFreeAndEmpty();
    }
    lone.ExpectNoErrorLine();
}

// The same lone player over several seeds, with nobody's hand on the fights: after the go the
// bots, the monsters and the opening event play out until his client gets its result, or for
// 40 s after which a bot's blow ends his match; he returns, and the arena is left empty.
class MatchFlowSeeds : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(MatchFlowSeeds, BotsAndEventsPlayOutToTheClientsResultAndTheArenaIsLeftEmpty) {
    LoneMatch lone(0, false, GetParam());
    MatchGame& game = lone.game;
    ASSERT_TRUE(game.isConnected);
    lone.PlayUntilTheGo();
    EXPECT_TRUE(lone.log.Contains("[Bots] 1 Spieler wartet seit 15 s (Deathmatch) – Match mit 3 Bots."));
    EXPECT_TRUE(lone.log.Contains("Match 0 startet"));

    const std::vector<game::LobbyPlayer*> bots = lone.Bots();
    ASSERT_EQ(bots.size(), 3u);
    std::vector<std::string> names;
    for (const game::LobbyPlayer* bot : bots) names.push_back(bot->GetObject().Name());
    std::map<std::uint32_t, float> healthAtGo;
    for (const auto& entry : lone.Match0().players) healthAtGo[entry->NetId()] = entry->Health()->CurrentHealth();
    const auto hasResult = [&] { return lone.view.defeat.has_value() || lone.view.ended.has_value(); };
    const bool isDecided = game.StepUntil(hasResult, 2000);
    EXPECT_TRUE(lone.log.Contains("Match 0 Events: ")) << "the plan";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(lone.log.Contains("[Bots] " + name + ": Team ")) << "its start line";
    }
    int hurt = 0;
    for (const auto& [netId, health] : healthAtGo) {
        const auto found = game.NetServer().Spawned().find(netId);
        const net::NetworkIdentity* identity = found == game.NetServer().Spawned().end() ? nullptr : found->second.Get();
        const game::Health* now = identity ? identity->GetObject().Get<game::Health>() : nullptr;
        hurt += !now || now->CurrentHealth() < health ? 1 : 0;
    }
    EXPECT_GT(hurt, 0) << "someone was hurt in the fights";

    std::string killer;
    if (!isDecided) {
        // Nobody has beaten him in 40 s: one of the bots left strikes him down.
        game::LobbyPlayer* striker = nullptr;
        for (game::LobbyPlayer* bot : lone.Bots())
            if (bot->Health()->IsAlive()) striker = bot;
        ASSERT_NE(striker, nullptr) << "a bot is left to strike";
        killer = game::MatchManager::PlayerName(striker);
        ASSERT_TRUE(MatchGame::Kill(game.Record(0), striker->GetObject().Get<net::NetworkIdentity>()));
        ASSERT_TRUE(game.StepUntil(hasResult));
    }
    if (lone.view.defeat) {
        EXPECT_FALSE(lone.view.defeat->won);
        if (!killer.empty()) {
            EXPECT_EQ(lone.view.defeat->killedBy, "Defeated by " + killer);
        }
    } else {
        EXPECT_TRUE(lone.view.ended->won) << "the bots fell to each other and the monsters";
    }
    ASSERT_TRUE(game.StepUntil([&] { return !lone.Match0().reserved; }, 100)) << "the match is over";

    lone.ReturnToLobby();
    lone.ExpectArenaFreeAndEmpty();
    lone.ExpectNoErrorLine();
}

INSTANTIATE_TEST_SUITE_P(Seeds, MatchFlowSeeds, ::testing::Values(1u, 2u, 3u));

}  // namespace
