// Cost of one headless server frame at 50 frames a second with monsters at work: 8 arenas, each
// with 4 players standing in a ring and 24 monsters of every kind (6 skeletons, 6 ninjas, 5 bats,
// 5 slimes, 2 cyclopes) hunting them. Players are healed and the monsters put back every second, so
// the load stays the same. Counters give the frame time, the box casts the monsters make per
// physics step and the monsters alive. IdleMonsters is the same scene with every player far away.
#include "engine/core/World.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterSteering.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/player/PlayerTemplate.hpp"

#include "tests/support/GameFixture.hpp"
#include "tests/support/MatchSetup.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Builds a server world with eight separate arenas and times how long one fixed step of it takes.
// MonsterLoad holds the fixture and remembers the players and monsters of each arena; its
// constructor spawns them, and Regroup puts them on their rings there and again at regular
// intervals. Measure builds one load, lets it settle, then times each Frame by hand and turns the
// totals into counters. Both benchmarks go through Measure and differ only in the flag that
// decides where Regroup puts the players.
constexpr double FrameSeconds = 0.02;
constexpr int Matches = 8;
constexpr int PlayersPerMatch = 4;
constexpr float ArenaSpacing = 100.0f;
constexpr float PlayerRing = 1.5f;
constexpr float MonsterRing = 6.0f;
constexpr int RestoreEveryFrames = 50;

struct Kind {
    const char* prefab;
    int count;
};
// The order also decides places on the ring, because monsters are stored as they spawn and Regroup
// spaces them by index. With 24 monsters 15 degrees apart, the skeletons fill 0 to 75 degrees and
// the cyclopes stand at 330 and 345.
constexpr std::array<Kind, 5> Mix{{{game::MonsterTemplates::Skeleton, 6},
                                   {game::MonsterTemplates::Ninja, 6},
                                   {game::MonsterTemplates::Bat, 5},
                                   {game::MonsterTemplates::Slime, 5},
                                   {game::MonsterTemplates::Cyclops, 2}}};

struct Arena {
    engine::Vec3 centre;
    std::vector<engine::Object*> players;
    std::vector<engine::Object*> monsters;
};

testsupport::GameFixtureDef MakeDef() {
    testsupport::GameFixtureDef def;
    def.clientCount = 0;
    return def;
}

// Index 0 lies on the positive x axis and the rest follow at equal angles: of 4 points at radius
// 1.5, index 1 has angle pi/2 and lands 1.5 above the centre. The count divides the angle, so it
// must not be 0; for an empty monster list Regroup's loop makes no call.
engine::Vec3 OnRing(engine::Vec3 centre, int index, int count, float radius) {
    const float angle = static_cast<float>(index) * 2.0f * std::numbers::pi_v<float> / static_cast<float>(count);
    return centre + engine::Vec3{std::cos(angle), std::sin(angle), 0.0f} * radius;
}

class MonsterLoad {
public:
    explicit MonsterLoad(bool isHunting) : fixture(MakeDef()) {
        fixture.StartServer();
        engine::World& world = fixture.Server();
        auto& server = net::NetworkContext::Of(world).Server();
        for (int match = 0; match < Matches; ++match) {
            // The reference holds only until the next emplace_back, which may move the vector's
            // storage, so it is taken afresh for each match.
            Arena& arena = arenas.emplace_back();
            arena.centre = {1000.0f + static_cast<float>(match) * ArenaSpacing, 1000.0f, 0.0f};
            for (int slot = 0; slot < PlayersPerMatch; ++slot) {
                engine::Object* player = world.Instantiate(game::PlayerTemplate::Name, arena.centre);
                server.Spawn(*player);
                arena.players.push_back(player);
            }
            testsupport::SeatInMatch(world, match, arena.players, game::GameMode::Deathmatch, arena.centre);
            for (const Kind& kind : Mix) {
                for (int i = 0; i < kind.count; ++i) {
                    engine::Object* monster = world.Instantiate(kind.prefab, arena.centre);
                    // Set before Spawn, so that the monster already carries its match when the
                    // server takes it up.
                    monster->Get<game::Monster>()->matchId = match;
                    server.Spawn(*monster);
                    arena.monsters.push_back(monster);
                }
            }
        }
        // Regroup reads isAway, so the flag must be set first. Until this call everybody stands on
        // the arena centre, where they were instantiated.
        isAway = !isHunting;
        Regroup();
    }

    void Frame() {
        fixture.Server().Step(FrameSeconds);
        // Regrouping belongs to the frame and so to its measured time. It follows each 50th step,
        // so the 50 settling frames in Measure end with one and timing starts from the ring
        // layout.
        if (++frames % RestoreEveryFrames == 0) Regroup();
    }

    [[nodiscard]] engine::World& World() { return fixture.Server(); }

    // Regroup gives monsters no health back, so a result below 8 x 24 = 192 shows that the load
    // thinned out during the run.
    [[nodiscard]] int Alive() const {
        int alive = 0;
        for (const Arena& arena : arenas) {
            for (engine::Object* monster : arena.monsters) alive += monster->Get<game::Health>()->IsAlive() ? 1 : 0;
        }
        return alive;
    }

private:
    /// Players back on their ring (or far away) with full health, monsters back on theirs.
    void Regroup() {
        for (const Arena& arena : arenas) {
            for (std::size_t slot = 0; slot < arena.players.size(); ++slot) {
                // An offset of 60 leaves at least 60 - 1.5 - 6 = 52.5 units between a player and
                // the monsters' ring.
                const engine::Vec3 home = isAway ? arena.centre + engine::Vec3{0.0f, 60.0f, 0.0f} : arena.centre;
                arena.players[slot]->SetPosition(OnRing(home, static_cast<int>(slot), PlayersPerMatch, PlayerRing));
                arena.players[slot]->Get<game::Health>()->RestoreFullHealth();
            }
            const int count = static_cast<int>(arena.monsters.size());
            for (int i = 0; i < count; ++i) {
                arena.monsters[static_cast<std::size_t>(i)]->SetPosition(OnRing(arena.centre, i, count, MonsterRing));
            }
        }
    }

    testsupport::GameFixture fixture;
    std::vector<Arena> arenas;
    bool isAway = false;
    long frames = 0;
};

void Measure(benchmark::State& state, bool isHunting) {
    MonsterLoad load(isHunting);
    for (int i = 0; i < 50; ++i) load.Frame();  // settle start-up work
    // The cast count includes the settling frames, so the value at this point is subtracted from
    // the final one.
    const std::uint64_t castsBefore = game::MonsterSteering::CastsMade(load.World());
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        load.Frame();
        const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += frame;
        // The benchmarks use manual time, so the library reports these seconds and not its own
        // clock.
        state.SetIterationTime(frame);
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["frame_us"] = seconds * 1e6 / frames;
    state.counters["casts_per_step"] =
        static_cast<double>(game::MonsterSteering::CastsMade(load.World()) - castsBefore) / frames;
    state.counters["alive"] = load.Alive();
}

void HuntingMonsters(benchmark::State& state) { Measure(state, true); }
BENCHMARK(HuntingMonsters)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1500);

void IdleMonsters(benchmark::State& state) { Measure(state, false); }
BENCHMARK(IdleMonsters)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1500);

}  // namespace

BENCHMARK_MAIN();
