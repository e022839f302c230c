// Cost of one headless server frame of movement under load: 8 arenas of 8 players (64) walking
// into the walls of a small pen and into each other, so that the box casts, the slide along walls
// and the overlap rule all run, while 200 hits a second land on random players through the damage
// pipeline (knockback included). Counters give the frame time, the hits landed a second and how
// far the players moved a frame on average. Hits that the hit roll turns into misses do not count.
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/PlayerTemplate.hpp"

#include "tests/support/GameFixture.hpp"
#include "tests/support/MatchSetup.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Drives 64 players through a fixed routine of walking, colliding and being hit, and measures what
// one such frame costs. The MovementLoad constructor builds a pen for each arena, spawns and seats
// the players and gives them their first direction. Frame then deals the hits, steps the world,
// adds up how far everybody moved and at intervals turns the players round through Steer.
// MovementServerFrame lets the load settle and notes the running totals before it times anything,
// because they count from construction on.
constexpr double FrameSeconds = 0.02;
constexpr int Arenas = 8;
constexpr int PlayersPerArena = 8;
constexpr float ArenaSpacing = 100.0f;
constexpr float PenHalfSize = 2.0f;
constexpr int HitsPerFrame = 4;  // 200 a second at 50 frames a second
// 40 frames of 0.02 s give 0.8 s of walking in one direction.
constexpr int TurnEveryFrames = 40;

struct Arena {
    engine::Vec3 centre;
    std::vector<engine::Object*> players;
};

testsupport::GameFixtureDef MakeDef() {
    testsupport::GameFixtureDef def;
    def.clientCount = 0;
    return def;
}

class MovementLoad {
public:
    MovementLoad() : fixture(MakeDef()) {
        fixture.StartServer();
        engine::World& world = fixture.Server();
        for (int index = 0; index < Arenas; ++index) {
            Arena& arena = arenas.emplace_back();
            arena.centre = {1000.0f + static_cast<float>(index) * ArenaSpacing, 1000.0f, 0.0f};
            BuildPen(arena.centre);
            for (int slot = 0; slot < PlayersPerArena; ++slot) {
                // Eight players stand 45 degrees apart, which at radius 1.2 puts neighbours about
                // 0.92 units from each other.
                const float angle = static_cast<float>(slot) * 2.0f * std::numbers::pi_v<float> / PlayersPerArena;
                const engine::Vec3 at = arena.centre + engine::Vec3{std::cos(angle), std::sin(angle), 0.0f} * 1.2f;
                engine::Object* player = world.Instantiate(game::PlayerTemplate::Name, at);
                net::NetworkContext::Of(world).Server().Spawn(*player);
                arena.players.push_back(player);
            }
            testsupport::SeatInMatch(world, index, arena.players, game::GameMode::Deathmatch, arena.centre);
        }
        Steer();
    }

    void Frame() {
        engine::World& world = fixture.Server();
        for (int hit = 0; hit < HitsPerFrame; ++hit) {
            const Arena& arena = arenas[static_cast<std::size_t>(world.random.RangeExclusive(0, Arenas))];
            const int slot = world.random.RangeExclusive(0, PlayersPerArena);
            engine::Object* target = arena.players[static_cast<std::size_t>(slot)];
            // The attacker is the next player of the same arena, with slot 7 wrapping round to
            // slot 0, so nobody is hit by himself.
            engine::Object* attacker = arena.players[static_cast<std::size_t>((slot + 1) % PlayersPerArena)];
            auto* health = target->Get<game::Health>();
            // Refilled before the hit and not after it, so that the steady stream of hits does not
            // wear the players down over a long run.
            if (health->CurrentHealth() < 30.0f) health->RestoreFullHealth();
            if (health->TakeDamage(8, attacker->Get<net::NetworkIdentity>(), false, false) > 0) ++landed;
        }
        // Taken after the hits, so only movement made during the step is counted. Both copies and
        // the distance sum lie inside Frame and are therefore part of the measured time.
        const std::vector<engine::Vec3> before = Positions();
        world.Step(FrameSeconds);
        const std::vector<engine::Vec3> after = Positions();
        // Index i means the same player in both lists, because Positions walks the arenas in a
        // fixed order and no player is added or removed after construction.
        for (std::size_t i = 0; i < before.size(); ++i) travelled += engine::Vec2::Distance(after[i].XY(), before[i].XY());
        ++frames;
        // The first turn comes at frame 40, within the 50 settling frames, so timing starts 10
        // frames into an outward walk.
        if (frames % TurnEveryFrames == 0) {
            isInward = !isInward;
            Steer();
        }
    }

    [[nodiscard]] long Frames() const { return frames; }
    [[nodiscard]] double Travelled() const { return travelled; }
    long landed = 0;

private:
    // Four walls a little outside the players' ring.
    void BuildPen(engine::Vec3 centre) {
        engine::World& world = fixture.Server();
        const int layer = engine::PhysicsWorld::Of(world).LayerIndex("World");
        const struct {
            engine::Vec2 offset;
            engine::Vec2 size;
        } walls[] = {{{0.0f, PenHalfSize}, {2.0f * PenHalfSize, 0.4f}},
                     {{0.0f, -PenHalfSize}, {2.0f * PenHalfSize, 0.4f}},
                     {{PenHalfSize, 0.0f}, {0.4f, 2.0f * PenHalfSize}},
                     {{-PenHalfSize, 0.0f}, {0.4f, 2.0f * PenHalfSize}}};
        for (const auto& wall : walls) {
            engine::Object& object = world.CreateObject("Wall");
            object.SetLayer(layer);
            object.SetPosition(centre + engine::Vec3{wall.offset.x, wall.offset.y, 0.0f});
            object.Add<engine::BoxCollider>(wall.size);
        }
    }

    // Everyone walks at the centre (into each other) or away from it at a slant (into the walls).
    void Steer() {
        // The direction is worked out from where the player stands now and is not corrected until
        // the next turn. A player 1.2 to the right of the centre gets (-0.9, -0.2) inward and
        // (0.9, 0.2) outward. The added slant also gives a player exactly on the centre a
        // direction.
        for (const Arena& arena : arenas) {
            for (engine::Object* player : arena.players) {
                const engine::Vec3 toCentre = arena.centre - player->Position();
                const engine::Vec2 direction{toCentre.x + 0.3f, toCentre.y - 0.2f};
                player->Get<game::PlayerMove>()->ServerSetInput(isInward ? direction : direction * -1.0f);
            }
        }
    }

    std::vector<engine::Vec3> Positions() const {
        std::vector<engine::Vec3> positions;
        for (const Arena& arena : arenas) {
            for (const engine::Object* player : arena.players) positions.push_back(player->Position());
        }
        return positions;
    }

    testsupport::GameFixture fixture;
    std::vector<Arena> arenas;
    long frames = 0;
    double travelled = 0.0;
    bool isInward = true;
};

void MovementServerFrame(benchmark::State& state) {
    MovementLoad load;
    for (int i = 0; i < 50; ++i) load.Frame();  // settle start-up work
    const long landedBefore = load.landed;
    const long framesBefore = load.Frames();
    const double travelledBefore = load.Travelled();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        load.Frame();
        const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += frame;
        state.SetIterationTime(frame);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["frame_us"] = seconds * 1e6 / iterations;
    // Divided by simulated time, not by measured time: 1500 frames are 30 s, so 5400 landed hits
    // would give 180 a second.
    state.counters["hits_per_s"] = static_cast<double>(load.landed - landedBefore) / (iterations * FrameSeconds);
    // The divisor is player frames: 1500 frames x 8 x 8 players = 96000.
    state.counters["moved_per_player_frame"] =
        (load.Travelled() - travelledBefore) / static_cast<double>((load.Frames() - framesBefore) * Arenas * PlayersPerArena);
}
BENCHMARK(MovementServerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1500);

}  // namespace

BENCHMARK_MAIN();
