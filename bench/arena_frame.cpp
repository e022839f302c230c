// The cost of the arenas: building all eight on the server (colliders, zone maps, zones, chests)
// and on a client (the same plus ground chunks, walls and decor), and one client frame at 1280×720 in the software
// renderer with the camera in an arena, at play zoom (5.625 units up from the centre of the view) and with the whole
// 64-unit arena in view.
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"

#include "game/drop_loot/LootKitSprites.hpp"
#include "game/scenes/ArenaSceneBuilder.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class ArenaView {
public:
    explicit ArenaView(float orthographicSize) {
        renderer = engine::Renderer::Open(world, {.width = 1280, .height = 720, .isOffscreen = true});
        game::LootKitSprites::Boot(world);
        game::ArenaSceneBuilder::Build(world);
        engine::Object& camera = world.CreateObject("Main Camera");
        camera.SetTag("MainCamera");
        // Arena 0 stands at (200, 0); the view looks over the plaza's edge to a pond and pillars.
        camera.SetPosition({196.0f, 4.0f, -10.0f});
        camera.Add<engine::Camera>().orthographicSize = orthographicSize;
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
};

void RunFrames(benchmark::State& state, float orthographicSize) {
    ArenaView view(orthographicSize);
    if (!view.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    view.world.Step(1.0 / 60.0);
    for (auto _ : state) {
        view.world.Step(1.0 / 60.0);
        benchmark::DoNotOptimize(view.renderer->ReadPixel(640, 360));
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ArenaFramePlayZoom(benchmark::State& state) { RunFrames(state, 5.625f); }
BENCHMARK(BM_ArenaFramePlayZoom)->Unit(benchmark::kMillisecond);

void BM_ArenaFrameWholeArena(benchmark::State& state) { RunFrames(state, 32.0f); }
BENCHMARK(BM_ArenaFrameWholeArena)->Unit(benchmark::kMillisecond);

void BM_BuildEightArenasOnTheServer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>();
        world->app.isBatchMode = true;
        state.ResumeTiming();
        game::ArenaSceneBuilder::Build(*world);
        benchmark::DoNotOptimize(world->ObjectCount());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildEightArenasOnTheServer)->Unit(benchmark::kMillisecond);

void BM_BuildEightArenasOnAClient(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>();
        engine::Renderer::Open(*world, {.width = 64, .height = 64, .isOffscreen = true});
        game::LootKitSprites::Boot(*world);
        state.ResumeTiming();
        game::ArenaSceneBuilder::Build(*world);
        benchmark::DoNotOptimize(world->ObjectCount());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildEightArenasOnAClient)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
