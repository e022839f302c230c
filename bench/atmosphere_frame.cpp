// One client frame at 1280x720 in the software renderer at play zoom in arena 0, whose ambience
// runs with a firefly bloom (clouds, light shafts, fireflies, leaves), under a blood moon that
// marks 24 monsters of the match and a fog around the local player, every overlay at full
// strength after the warm-up. The same arena and monsters with the ambience in a bloom alone, with
// the blood moon or the fog alone over the plain ambience, and with no atmosphere at all, give what
// each part adds. Counters give the frame time after a warm-up;
// each run leaves its last frame in the temporary folder.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"

#include "game/audio/ArenaAmbience.hpp"
#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/scenes/ArenaSceneBuilder.hpp"
#include "game/visuals/BloodMoonOverlay.hpp"
#include "game/visuals/FogOverlay.hpp"

#include "bench/TimedFrames.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double FrameSeconds = 0.02;
// Long enough for the fog's fade-in (2.5 s) and the blood moon's (2 s) to end.
constexpr int WarmUpFrames = 200;
constexpr float EventSeconds = 1000.0f;
constexpr int MatchId = 0;  // arena 0's match
constexpr engine::Vec3 ArenaCentre{200.0f, 0.0f, 0.0f};
constexpr int Monsters = 24;
constexpr int Columns = 6;

/// What runs besides the arena and its monsters.
struct Mood {
    bool ambience = true;
    bool bloom = false;
    bool bloodMoon = false;
    bool fog = false;
};

using Build = void (*)(engine::Object&);
constexpr std::array<Build, 4> Kinds{&game::MonsterTemplates::BuildSkeleton, &game::MonsterTemplates::BuildSlime,
                                     &game::MonsterTemplates::BuildBat, &game::MonsterTemplates::BuildNinja};

class AtmosphereScene {
public:
    explicit AtmosphereScene(Mood mood) {
        world.Service<engine::input::Input>().SetScreenSize(1280, 720);
        renderer = engine::Renderer::Open(world, {.width = 1280, .height = 720, .isOffscreen = true});
        if (!renderer) return;
        game::LootKitSprites::Boot(world);
        game::ArenaSceneBuilder::Build(world);
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({ArenaCentre.x, ArenaCentre.y, -10.0f});
        eye.Add<engine::Camera>().orthographicSize = 5.625f;
        engine::Object& local = world.Build("Me", &game::PlayerTemplate::Build, ArenaCentre);
        local.Get<game::LobbyPlayer>()->currentMatchId.Set(MatchId);
        local.Get<game::Health>()->currentHealth.Set(100.0f);
        local.Get<game::Player>()->OnStartLocalPlayer();
        for (int index = 0; index < Monsters; ++index) AddMonster(index);
        if (!mood.ambience) {
            for (game::ArenaAmbience* ambience : world.FindAll<game::ArenaAmbience>()) ambience->GetObject().SetActive(false);
        }
        if (mood.bloom) game::ArenaAmbience::StartBloom(world, EventSeconds);
        if (mood.bloodMoon) game::BloodMoonOverlay::Show(world, EventSeconds);
        if (mood.fog) game::FogOverlay::Show(world, EventSeconds);
        world.Step(FrameSeconds);
    }

    void Frame() {
        ++frames;
        const double time = static_cast<double>(frames) * FrameSeconds;
        for (std::size_t index = 0; index < monsters.size(); ++index) monsters[index]->SetPosition(Home(index, time));
        world.Step(FrameSeconds);
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;

private:
    void AddMonster(int index) {
        const auto slot = static_cast<std::size_t>(index);
        engine::Object& object = world.Build("Monster", Kinds[slot % Kinds.size()], Home(slot, 0.0));
        auto& monster = *object.Get<game::Monster>();
        monster.matchId.Set(MatchId);
        monster.Health()->currentHealth.Set(50.0f);
        monsters.push_back(&object);
    }

    // Four rows of six around the player, each monster on its own small circle.
    static engine::Vec3 Home(std::size_t index, double time) {
        const float angle = static_cast<float>(time * 1.2 + static_cast<double>(index));
        const auto column = static_cast<float>(index % Columns);
        const auto row = static_cast<float>(index / Columns);
        return {ArenaCentre.x - 7.5f + column * 3.0f + 0.5f * std::cos(angle),
                ArenaCentre.y - 4.0f + row * 2.4f + 0.4f * std::sin(angle), 0.0f};
    }

    std::vector<engine::Object*> monsters;
    long frames = 0;
};

void Run(benchmark::State& state, Mood mood, const std::string& name) {
    AtmosphereScene scene(mood);
    if (!scene.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    state.counters["frame_us"] = bench::TimeFrames(state, WarmUpFrames, [&scene] { scene.Frame(); });
    if (const auto* moon = game::BloodMoonOverlay::Instance(scene.world)) {
        state.counters["monster_glows"] = static_cast<double>(moon->ShownGlows());
    }
    const std::string path = (std::filesystem::temp_directory_path() / ("bench_" + name + ".png")).string();
    if (scene.renderer->SaveScreenshot(path)) engine::log::Info("bench", "last frame saved to {}", path);
}

void AtmosphereFrame(benchmark::State& state) {
    Run(state, {.bloom = true, .bloodMoon = true, .fog = true}, "atmosphere_frame");
}
void AmbienceInABloomFrame(benchmark::State& state) { Run(state, {.bloom = true}, "atmosphere_bloom"); }
void BloodMoonFrame(benchmark::State& state) { Run(state, {.bloodMoon = true}, "atmosphere_blood_moon"); }
void FogFrame(benchmark::State& state) { Run(state, {.fog = true}, "atmosphere_fog"); }
void FrameWithoutAtmosphere(benchmark::State& state) { Run(state, {.ambience = false}, "atmosphere_none"); }

BENCHMARK(AtmosphereFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(AmbienceInABloomFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BloodMoonFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(FogFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(FrameWithoutAtmosphere)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
