// Server frame time of one arena of the game's scene during a meteor wave while the volcano burns:
// four players of the player template (on connections that drop what is sent), the match's spawn
// loop and scheduler running, the volcano forced 8 s in (lava at full radius), then a meteor
// shower whose waves and landings fall in the timed frames. Each timed iteration is one server
// frame of 0.02 s; the match is reset and started again when the shower is over.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/MatchManager.hpp"
#include "game/match/VolcanoEvent.hpp"
#include "game/player/PlayerTemplate.hpp"

#include "tests/support/GameFixture.hpp"

#include <benchmark/benchmark.h>

namespace {

constexpr int Players = 4;
constexpr int FramesPerSecond = 50;

std::vector<engine::Handle<game::LobbyPlayer>> MakePlayers(engine::World& server) {
    net::NetworkServer& network = net::NetworkContext::Of(server).Server();
    std::vector<engine::Handle<game::LobbyPlayer>> players;
    for (int i = 0; i < Players; ++i) {
        engine::Object* object = server.Instantiate(game::PlayerTemplate::Name);
        network.AddPlayerForConnection(network.AddBotConnection(), *object);
        players.emplace_back(object->Get<game::LobbyPlayer>());
    }
    return players;
}

/// A live match with its volcano burning at full radius and a meteor shower just started.
game::Match* StartBurningShower(testsupport::GameFixture& fixture,
                                const std::vector<engine::Handle<game::LobbyPlayer>>& players) {
    engine::World& server = fixture.Server();
    game::GameManager& games = *game::GameManager::Instance(server);
    game::MatchManager& matches = *game::MatchManager::Instance(server);
    game::Match* match = games.CreateMatch(players, game::GameMode::Deathmatch);
    if (!match) return nullptr;
    games.StartMatch(*match);
    for (const auto& entry : players) {
        game::Health& health = *entry.Get()->Health();
        health.maxHealth = 1.0e9f;
        health.currentHealth = 1.0e9f;
    }
    fixture.Step(static_cast<int>(game::MatchManager::StartCountdownSeconds) * FramesPerSecond + 2);
    if (match->volcanoStart < 0.0) matches.StartVolcanoForTest();
    fixture.Step(static_cast<int>(game::VolcanoEvent::ChestsAt) * FramesPerSecond);
    matches.StartMeteorShowerForTest();
    // Players stand in and around the lava, where the waves fall.
    for (std::size_t i = 0; i < players.size(); ++i) {
        const float offset = -6.0f + 4.0f * static_cast<float>(i);
        players[i].Get()->GetObject().SetPosition(match->centerPosition + engine::Vec3{offset, 1.0f, 0.0f});
    }
    return match;
}

void BM_ArenaFrameDuringMeteorsAndVolcano(benchmark::State& state) {
    engine::log::SetConsoleLevel(engine::log::Level::Error);
    testsupport::GameFixture fixture({.clientCount = 0, .backendUrl = "http://127.0.0.1:9"});
    fixture.StartServer();
    const auto players = MakePlayers(fixture.Server());
    game::MatchManager& matches = *game::MatchManager::Instance(fixture.Server());
    game::Match* match = nullptr;
    std::size_t impacts = 0;
    std::size_t monsters = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (!match || (match->meteors.empty() && frames > 20 * FramesPerSecond)) {
            state.PauseTiming();
            if (match) matches.ResetMatch(*match);
            for (const auto& entry : players) entry.Get()->currentMatchId = -1;
            fixture.Step();
            match = StartBurningShower(fixture, players);
            frames = 0;
            state.ResumeTiming();
            if (!match) {
                state.SkipWithError("no arena");
                return;
            }
        }
        fixture.Step();
        ++frames;
        impacts += match->meteors.size();
        monsters += match->monsters.size();
    }
    state.counters["impacts_listed"] = benchmark::Counter(static_cast<double>(impacts), benchmark::Counter::kAvgIterations);
    state.counters["monsters"] = benchmark::Counter(static_cast<double>(monsters), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ArenaFrameDuringMeteorsAndVolcano)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
