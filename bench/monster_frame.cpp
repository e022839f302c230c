// One client frame at 1280x720 in the software renderer with 48 monsters of every kind walking
// in circles, drawn by their client pictures: 12 skeletons and 12 ninjas walking their sheets,
// 8 bats flapping (two of them swooping), 10 slimes (two treasure slimes sparkling), 6 cyclopes
// (one guardian, one winding up), 8 elites with their glow and skull, 4 monsters in the middle of
// a spawn rise, and a bat's charge ring and sonic wave started every half second. Counters give
// the frame time after a warm-up.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"

#include "game/drop_loot/LootKitSprites.hpp"
#include "game/monsters/BatAI.hpp"
#include "game/monsters/BatSonicFx.hpp"
#include "game/monsters/CyclopsAI.hpp"
#include "game/monsters/DangerMark.hpp"
#include "game/monsters/EliteFX.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/monsters/SpawnRiseFX.hpp"
#include "game/player/Player.hpp"

#include "bench/TimedFrames.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double FrameSeconds = 0.02;
constexpr int WarmUpFrames = 100;
constexpr int EffectEveryFrames = 25;
constexpr int Columns = 8;

struct Kind {
    const char* name;
    void (*build)(engine::Object&);
    int count;
};
constexpr std::array<Kind, 5> Mix{{{"Skeleton", &game::MonsterTemplates::BuildSkeleton, 12},
                                   {"Ninja", &game::MonsterTemplates::BuildNinja, 12},
                                   {"Bat", &game::MonsterTemplates::BuildBat, 8},
                                   {"Slime", &game::MonsterTemplates::BuildSlime, 10},
                                   {"Cyclops", &game::MonsterTemplates::BuildCyclops, 6}}};

class MonsterScene {
public:
    MonsterScene() {
        renderer = engine::Renderer::Open(world, {.width = 1280, .height = 720, .isOffscreen = true});
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.Add<engine::Camera>();
        game::LootKitSprites::Boot(world);
        for (const Kind& kind : Mix) {
            for (int index = 0; index < kind.count; ++index) Add(kind, index);
        }
        world.Step(FrameSeconds);
    }

    void Frame() {
        ++frames;
        const double time = static_cast<double>(frames) * FrameSeconds;
        for (std::size_t index = 0; index < monsters.size(); ++index) monsters[index]->SetPosition(Home(index, time));
        if (frames % EffectEveryFrames == 0 && !bats.empty()) {
            engine::Object& bat = *bats[static_cast<std::size_t>(frames / EffectEveryFrames) % bats.size()];
            game::BatSonicFx::Charge(&bat);
            game::BatSonicFx::Wave(world, bat.Position().XY(), {1.0f, -0.3f}, 6.5f, 6.5f);
        }
        world.Step(FrameSeconds);
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;

private:
    void Add(const Kind& kind, int index) {
        const std::size_t slot = monsters.size();
        engine::Object& object = world.Build(kind.name, kind.build, Home(slot, 0.0));
        auto& monster = *object.Get<game::Monster>();
        if (slot % 6 == 1) {
            monster.isElite = true;
            monster.ApplyEliteVisual();
        }
        if (object.Get<game::CyclopsAI>() && !monster.isElite.Get()) {
            game::DangerMark::Attach(monster, game::DangerMark::BossColor);
        }
        if (auto* cyclops = object.Get<game::CyclopsAI>()) {
            cyclops->isGuardian = index == 0;
            if (index == 1) cyclops->windupStart = -0.3;
            if (index == 0) object.Add<game::EliteFX>();
        }
        if (auto* slime = object.Get<game::SlimeAI>(); slime && index < 2) slime->treasure = true;
        if (auto* bat = object.Get<game::BatAI>()) {
            bat->swooping = index < 2;
            bats.push_back(&object);
        }
        if (slot % 12 == 5) {
            // Without a network the clock reads 0: a rise half way through for the whole run.
            monster.riseStart = -0.7;
            monster.riseUntil = 0.6;
            object.Add<game::SpawnRiseFX>();
        }
        monsters.push_back(&object);
    }

    // Six rows of eight, each monster on its own small circle.
    static engine::Vec3 Home(std::size_t index, double time) {
        const float angle = static_cast<float>(time * 1.2 + static_cast<double>(index));
        const auto column = static_cast<float>(index % Columns);
        const auto row = static_cast<float>(index / Columns);
        return {-8.75f + column * 2.5f + 0.6f * std::cos(angle), -4.6f + row * 1.8f + 0.4f * std::sin(angle), 0.0f};
    }

    std::vector<engine::Object*> monsters;
    std::vector<engine::Object*> bats;
    long frames = 0;
};

void MonsterClientFrame(benchmark::State& state) {
    MonsterScene scene;
    if (!scene.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    state.counters["frame_us"] = bench::TimeFrames(state, WarmUpFrames, [&scene] { scene.Frame(); });
}
BENCHMARK(MonsterClientFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
