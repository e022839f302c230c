// Cost of populating an arena at a match start, per authored layout (arena 0 is a meadow, arena 1
// a fen): one GameManager.StartMatch of three bots in the game's own scene on a headless server,
// which places the platforms, chests, trees, monsters, wild pets and camps; the reset runs outside
// the timing. Also the cost of one rebuild of the zone ring's mesh.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/MeshRenderer.hpp"

#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/MatchManager.hpp"
#include "game/match/ZoneRingVisual.hpp"

#include "tests/support/GameFixture.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_StartMatchPopulated(benchmark::State& state) {
    engine::log::SetConsoleLevel(engine::log::Level::Error);
    testsupport::GameFixture fixture({.clientCount = 0, .backendUrl = "http://127.0.0.1:9"});
    fixture.StartServer();
    engine::World& server = fixture.Server();
    game::GameManager& games = *game::GameManager::Instance(server);
    game::MatchManager& matches = *game::MatchManager::Instance(server);
    const auto arena = static_cast<int>(state.range(0));
    // The arenas below the one measured stay reserved, so every start lands in it.
    for (int held = 0; held < arena; ++held) games.CreateMatch({}, game::GameMode::Deathmatch);
    double placed = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        game::Match* match = games.CreateMatch({}, game::GameMode::Deathmatch);
        match->botsToAdd = 3;
        state.ResumeTiming();
        games.StartMatch(*match);
        state.PauseTiming();
        placed += static_cast<double>(match->loot.size() + match->trees.size() + match->monsters.size());
        matches.ResetMatch(*match);
        fixture.Step();
        state.ResumeTiming();
    }
    state.counters["objects"] = benchmark::Counter(placed / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StartMatchPopulated)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ZoneRingRebuild(benchmark::State& state) {
    engine::World world;
    engine::Object& object = world.CreateObject("ZoneRing");
    object.Add<engine::MeshRenderer>();
    auto& ring = object.Add<game::ZoneRingVisual>();
    float radius = 25.0f;
    for (auto _ : state) {
        ring.Rebuild(radius, 0.5f);
        radius = radius > 5.0f ? radius - 0.01f : 25.0f;
        benchmark::DoNotOptimize(object.Get<engine::MeshRenderer>()->mesh.vertices.data());
    }
}
BENCHMARK(BM_ZoneRingRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
