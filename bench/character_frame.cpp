// One client frame at 1280x720 in the software renderer with 16 characters walking in circles,
// each in one of the six looks with a face and one of the four trails, while 50 numbers and 50
// sparks a second are added on top of the trails' own particles. Counters give the frame time and
// the heap allocations per frame after a warm-up (the pools and the look caches are full by then).
#include "engine/anim/Animator.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/cosmetics/CharacterAppearance.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerTemplate.hpp"

#include "bench/HeapAllocations.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Characters = 16;
constexpr double FrameSeconds = 0.02;
constexpr int WarmUpFrames = 200;

class CharacterScene {
public:
    CharacterScene() {
        renderer = engine::Renderer::Open(world, {.width = 1280, .height = 720, .isOffscreen = true});
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.Add<engine::Camera>();
        game::LootKitSprites::Boot(world);
        for (int index = 0; index < Characters; ++index) {
            engine::Object& player = world.Build("Player", &game::PlayerTemplate::Build, Home(index, 0.0));
            auto& record = *player.Get<game::LobbyPlayer>();
            record.trail = static_cast<std::uint8_t>(1 + index % 4);
            auto& look = player.Add<game::CharacterAppearance>();
            look.SetVariant(index % 6);
            look.SetFace(index % 7);
            for (const char* part : {"Body", "LegLeft", "LegRight"}) {
                player.FindDescendant(part)->Get<engine::Animator>()->SetBool("isMoving", true);
            }
            characters.push_back(&player);
        }
    }

    void Frame() {
        ++frames;
        const double time = static_cast<double>(frames) * FrameSeconds;
        for (int index = 0; index < Characters; ++index) characters[static_cast<std::size_t>(index)]->SetPosition(Home(index, time));
        const engine::Vec2 at{world.random.Range(-8.0f, 8.0f), world.random.Range(-4.0f, 4.0f)};
        game::CombatFX::ShowNumber(world, at, "27", game::Health::DamageColor, frames % 5 == 0);
        game::CombatFX::Sparks(world, at, {0.0f, 1.0f}, 1, game::Health::CritColor);
        world.Step(FrameSeconds);
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;

private:
    // Four rows of four, each character on its own small circle.
    static engine::Vec3 Home(int index, double time) {
        const float angle = static_cast<float>(time * 1.5 + index);
        return {-7.5f + static_cast<float>(index % 4) * 5.0f + std::cos(angle),
                -4.0f + static_cast<float>(index / 4) * 2.6f + 0.5f * std::sin(angle), 0.0f};
    }

    std::vector<engine::Object*> characters;
    long frames = 0;
};

void CharacterClientFrame(benchmark::State& state) {
    CharacterScene scene;
    if (!scene.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    for (int frame = 0; frame < WarmUpFrames; ++frame) scene.Frame();
    const std::size_t allocationsBefore = bench::HeapAllocations();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene.Frame();
        const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += frame;
        state.SetIterationTime(frame);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["frame_us"] = seconds * 1e6 / iterations;
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench::HeapAllocations() - allocationsBefore) / iterations;
}
BENCHMARK(CharacterClientFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
