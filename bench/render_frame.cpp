// One client frame at 640×360 scaled ×2 (1280×720) in the software renderer: 2,000 world sprites
// over four sorting layers, a tenth of them inside sorting groups.
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <string>

namespace {

constexpr int SpriteCount = 2000;

engine::SpritePtr MakeSprite(engine::Color32 body) {
    const std::map<char, engine::Color32> palette{{'o', {20, 12, 28, 255}}, {'b', body}, {'w', {255, 255, 255, 255}}};
    return engine::SpriteFromRows({"....oooooooo....", "..oobbbbbbbboo..", ".obbbbbbbbbbbbo.", ".obbwwbbbbwwbbo.",
                                   "obbbwwbbbbwwbbbo", "obbbbbbbbbbbbbbo", "obbbbbbbbbbbbbbo", "obbbbbbbbbbbbbbo",
                                   "obbbbbbbbbbbbbbo", "obbbbbbbbbbbbbbo", "obbbbboooobbbbbo", ".obbbbbbbbbbbbo.",
                                   ".obbbbbbbbbbbbo.", "..oobbbbbbbboo..", "....oooooooo....", "................"},
                                  palette, "blob");
}

class RenderScene {
public:
    RenderScene() {
        engine::RendererOptions options;
        options.width = 1280;
        options.height = 720;
        options.isOffscreen = true;
        renderer = engine::Renderer::Open(world, options);
        engine::Object& cameraObject = world.CreateObject("Main Camera");
        cameraObject.SetTag("MainCamera");
        cameraObject.SetPosition({0.0f, 0.0f, -10.0f});
        cameraObject.Add<engine::Camera>().orthographicSize = 5.625f;
        const std::array<engine::SpritePtr, 4> sprites{MakeSprite({200, 60, 60, 255}), MakeSprite({60, 200, 60, 255}),
                                                       MakeSprite({60, 60, 200, 255}), MakeSprite({220, 200, 40, 255})};
        engine::Object* group = nullptr;
        for (int i = 0; i < SpriteCount; ++i) {
            if (i % 20 == 0) {
                group = &world.CreateObject("group");
                group->Add<engine::SortingGroup>().sortingLayer = engine::SortingLayer::World;
            }
            engine::Object& object = world.CreateObject("sprite", i % 2 == 0 ? group : nullptr);
            object.SetPosition({world.random.Range(-10.0f, 10.0f), world.random.Range(-5.6f, 5.6f), 0.0f});
            auto& sprite = object.Add<engine::SpriteRenderer>();
            sprite.sprite = sprites[static_cast<std::size_t>(i) % sprites.size()];
            sprite.sortingLayer = i % 4;
            sprite.sortingOrder = world.random.RangeExclusive(-100, 100);
            sprite.isFlippedX = i % 3 == 0;
        }
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
};

void BM_RenderFrame2000Sprites(benchmark::State& state) {
    RenderScene scene;
    if (!scene.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    for (auto _ : state) {
        scene.world.Step(1.0 / 60.0);
        benchmark::DoNotOptimize(scene.renderer->ReadPixel(640, 360));
    }
    state.counters["sprites"] = SpriteCount;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame2000Sprites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
