// One client frame at 1280x720 in the software renderer with 48 monsters of every kind standing in
// a field and 8 placed objects among them: 4 healers whose potions bubble and 4 ballistas whose
// crossbows keep turning to a new aim every half second. MonstersOnly is the same field without
// the placed objects, so the difference is their share of the frame. The heal ring wave comes
// from the server and is not in either figure.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/monsters/MonsterTemplates.hpp"
#include "game/placeables/Placeable.hpp"
#include "game/placeables/PlaceableTemplates.hpp"
#include "game/placeables/Turret.hpp"

#include "bench/TimedFrames.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr int Monsters = 48;
constexpr int PlacedPairs = 4;
constexpr double FrameSeconds = 0.02;
constexpr int WarmUpFrames = 100;
constexpr int FramesPerAim = 25;
constexpr std::array<const char*, 5> Kinds{game::MonsterTemplates::Skeleton, game::MonsterTemplates::Ninja,
                                           game::MonsterTemplates::Bat, game::MonsterTemplates::Slime,
                                           game::MonsterTemplates::Cyclops};

class PlacedField {
public:
    explicit PlacedField(bool hasPlaceables) {
        renderer = engine::Renderer::Open(world, {.width = 1280, .height = 720, .isOffscreen = true});
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({0.0f, 0.0f, -10.0f});
        eye.Add<engine::Camera>().orthographicSize = 6.0f;
        game::MonsterTemplates::Register(world);
        game::PlaceableTemplates::Register(world);
        for (int index = 0; index < Monsters; ++index) {
            const engine::Vec3 at{-9.0f + static_cast<float>(index % 12) * 1.6f,
                                  -4.5f + static_cast<float>(index / 12) * 3.0f, 0.0f};
            world.Instantiate(Kinds[static_cast<std::size_t>(index) % Kinds.size()], at);
        }
        if (!hasPlaceables) return;
        net::NetworkIdentity& owner = world.CreateObject("Owner").Add<net::NetworkIdentity>();
        for (int pair = 0; pair < PlacedPairs; ++pair) {
            const float x = -6.0f + static_cast<float>(pair) * 4.0f;
            Place(game::PlaceableTemplates::HealerName, {x, -1.5f, 0.0f}, owner);
            turrets.push_back(
                Place(game::PlaceableTemplates::TurretName, {x + 1.5f, 1.5f, 0.0f}, owner)->Get<game::Turret>());
        }
    }

    void Frame() {
        ++frames;
        if (frames % FramesPerAim == 0) {
            for (game::Turret* turret : turrets) turret->aimAngle = world.random.Range(-180.0f, 180.0f);
        }
        world.Step(FrameSeconds);
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;

private:
    engine::Object* Place(const char* name, engine::Vec3 at, net::NetworkIdentity& owner) {
        engine::Object* object = world.Instantiate(name, at);
        object->Get<game::Placeable>()->SetOwner(owner);
        return object;
    }

    std::vector<game::Turret*> turrets;
    long frames = 0;
};

void RunFrames(benchmark::State& state, bool hasPlaceables) {
    PlacedField field(hasPlaceables);
    if (!field.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    state.counters["frame_us"] = bench::TimeFrames(state, WarmUpFrames, [&field] { field.Frame(); });
}

void PlaceablesClientFrame(benchmark::State& state) { RunFrames(state, true); }
void MonstersOnlyClientFrame(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(PlaceablesClientFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(MonstersOnlyClientFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
