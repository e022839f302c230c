// Cost of one GameManager.StartMatch on the game's own server World: a Deathmatch of one lobby
// player and three bots made from the player template (platforms, teams, starter weapons, the
// countdown), with the match reset between runs outside the timing.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/MatchManager.hpp"
#include "game/player/PlayerTemplate.hpp"

#include "tests/support/GameFixture.hpp"

#include <benchmark/benchmark.h>

namespace {

// Times StartMatch alone, with one player reused for every run. A startup hook gives the server
// World a single arena and the two match managers, which the benchmark looks up once the server
// has started. Each iteration then creates a match, starts it under the clock, resets it and steps
// the World, so the next one finds the arena and the player free again.
void AddMatchServer(engine::World& world, const game::GameOptions&) {
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, [](engine::World& target) {
        engine::Object& arena = target.CreateObject("Arena0");
        arena.SetPosition({200.0f, 0.0f, 0.0f});
        // The arena is created first because the GameManager takes a handle to it as its only
        // match area.
        target.Build("GameManager", [&arena](engine::Object& object) {
            object.Add<net::NetworkIdentity>();
            object.Add<game::GameManager>().matchAreas.emplace_back(&arena);
        });
        target.Build("MatchManager", [](engine::Object& object) {
            object.Add<net::NetworkIdentity>();
            object.Add<game::MatchManager>();
        });
    });
}

void BM_StartMatch(benchmark::State& state) {
    engine::log::SetConsoleLevel(engine::log::Level::Error);
    testsupport::GameFixture fixture({.clientCount = 0, .backendUrl = "http://127.0.0.1:9", .setup = AddMatchServer});
    fixture.StartServer();
    engine::World& server = fixture.Server();
    net::NetworkServer& network = net::NetworkContext::Of(server).Server();
    engine::Object* human = server.Instantiate(game::PlayerTemplate::Name);
    // The player gets a bot connection, so no client has to be running.
    network.AddPlayerForConnection(network.AddBotConnection(), *human);
    game::GameManager& games = *game::GameManager::Instance(server);
    game::MatchManager& matches = *game::MatchManager::Instance(server);
    for (auto _ : state) {
        state.PauseTiming();
        game::Match* match = games.CreateMatch({human->Get<game::LobbyPlayer>()}, game::GameMode::Deathmatch);
        // Must be set before StartMatch, which is where the bots are added, so that making them
        // falls inside the timed part.
        match->botsToAdd = 3;
        state.ResumeTiming();
        games.StartMatch(*match);
        state.PauseTiming();
        matches.ResetMatch(*match);
        // The player outlives the match, so its match id goes back to -1 before it is entered in
        // the next one.
        human->Get<game::LobbyPlayer>()->currentMatchId = -1;
        // One untimed frame lets the World process the reset before another match is created.
        fixture.Step();
        // The clock has to be running when the iteration ends, since the next one begins by
        // pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartMatch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
