// Cost of one headless server frame in combat: 8 matches of 4 players who swing whenever their
// cooldown allows, in a ring close enough that every blade finds the others, and 200 arrows kept
// in flight across the arenas (each lost one is fired again at once). Counters give the frame
// time and what the frames did per second: accepted swings, hits and misses, projectiles spawned.
// IdleServerFrame is the same 32 players standing still with nothing in flight, for comparison.
#include "engine/core/World.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/CombatStats.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/ProjectileTemplates.hpp"
#include "game/combat/ThrowableWeapon.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/model/EquippableItemSO.hpp"
#include "game/network/CustomNetworkManager.hpp"
#include "game/player/NetworkEquipment.hpp"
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

// Builds a server world without clients, seats the players in matches and then steps it frame by
// frame. In the fighting case Frame orders the attacks, steps the world, and afterwards tops the
// arrows up to their target number; every 50 frames, one simulated second, Regroup undoes the
// drift and damage. The idle case only steps the same world. CombatServerFrame reads cumulative
// totals before and after its timed loop and reports the differences, so warm-up activity is not
// counted.
constexpr double FrameSeconds = 0.02;
constexpr int Matches = 8;
constexpr int PlayersPerMatch = 4;
constexpr int ProjectilesInFlight = 200;
constexpr float ArenaSpacing = 100.0f;
// Neighbours on the ring stand about 0.99 apart and opposite players 1.4.
constexpr float RingRadius = 0.7f;
constexpr int RestoreEveryFrames = 50;

// The position of an arena in the list is also its match number. The player pointers refer to
// objects in the fixture's world.
struct Arena {
    engine::Vec3 centre;
    std::vector<engine::Object*> players;
};

testsupport::GameFixtureDef MakeDef() {
    testsupport::GameFixtureDef def;
    def.clientCount = 0;
    return def;
}

class CombatLoad {
public:
    // The server must be started before its world is used. Each player is spawned before it is
    // equipped, and a match is seated once all its players exist.
    explicit CombatLoad(bool isFighting) : isFighting(isFighting), fixture(MakeDef()) {
        fixture.StartServer();
        engine::World& world = fixture.Server();
        const auto sword = std::dynamic_pointer_cast<const game::EquippableItemSO>(
            game::ItemDatabase::Instance(world)->GetItem(2001));
        for (int match = 0; match < Matches; ++match) {
            Arena& arena = arenas.emplace_back();
            // Centres run from x = 1000 to x = 1700, all at y = 1000.
            arena.centre = {1000.0f + static_cast<float>(match) * ArenaSpacing, 1000.0f, 0.0f};
            for (int slot = 0; slot < PlayersPerMatch; ++slot) {
                engine::Object* player = world.Instantiate(game::PlayerTemplate::Name, arena.centre);
                net::NetworkContext::Of(world).Server().Spawn(*player);
                player->Get<game::NetworkEquipment>()->Equip(sword.get());
                arena.players.push_back(player);
            }
            testsupport::SeatInMatch(world, match, arena.players, game::GameMode::Deathmatch, arena.centre);
        }
        // All players were created on the arena centre; without this step their direction to the
        // centre would be zero.
        Regroup();
        if (isFighting) {
            for (int i = 0; i < ProjectilesInFlight; ++i) Fire(i);
        }
    }

    /// One frame: every player swings at the centre of its ring, lost arrows are fired again.
    void Frame() {
        if (!isFighting) {
            fixture.Server().Step(FrameSeconds);
            return;
        }
        for (const Arena& arena : arenas) {
            for (engine::Object* player : arena.players) {
                // The vector is not normalised: right after a regroup its length is the ring
                // radius, 0.7.
                const engine::Vec3 toCentre = arena.centre - player->Position();
                player->Get<game::PlayerMove>()->ServerAttack({toCentre.x, toCentre.y});
            }
        }
        fixture.Server().Step(FrameSeconds);
        ++frames;
        if (frames % RestoreEveryFrames == 0) Regroup();
        // Counted after the step, so arrows lost during this frame are replaced in the same frame.
        // With 195 left, the loop fires indices 195 to 199.
        const auto flying = fixture.Server().FindAll<game::ThrowableWeapon>();
        for (auto i = flying.size(); i < static_cast<std::size_t>(ProjectilesInFlight); ++i) Fire(static_cast<int>(i));
    }

    [[nodiscard]] engine::World& World() { return fixture.Server(); }
    // Running total of arrows fired, including the initial 200; callers compare two readings.
    int spawned = 0;

private:
    /// Back on the ring with full health: recoil and knockback spread the players out.
    void Regroup() {
        for (const Arena& arena : arenas) {
            for (std::size_t slot = 0; slot < arena.players.size(); ++slot) {
                // Quarter turns: slots 0 to 3 stand at 0, 90, 180 and 270 degrees, which fits
                // exactly four players.
                const float angle = static_cast<float>(slot) * std::numbers::pi_v<float> / 2.0f;
                arena.players[slot]->SetPosition(arena.centre +
                                                 engine::Vec3{std::cos(angle), std::sin(angle), 0.0f} * RingRadius);
                arena.players[slot]->Get<game::Health>()->RestoreFullHealth();
            }
        }
    }

    /// An ownerless arrow across an arena, well clear of its players.
    void Fire(int index) {
        engine::World& world = fixture.Server();
        const Arena& arena = arenas[static_cast<std::size_t>(index % Matches)];
        const float lane = static_cast<float>(index / Matches) * 0.4f - 5.0f;
        const bool isEastbound = index % 2 == 0;
        const engine::Vec3 from = arena.centre + engine::Vec3{isEastbound ? -20.0f : 20.0f, 8.0f + lane, 0.0f};
        engine::Object* shot = world.Instantiate(game::ProjectileTemplates::Arrow, from);
        auto* projectile = shot->Get<game::ThrowableWeapon>();
        // 14 times 40/14 is 40, the span from -20 to 20 across the arena.
        projectile->Init(5, nullptr, 14.0f, 40.0f / 14.0f, false);
        projectile->ThrowInDirection({isEastbound ? 1.0f : -1.0f, 0.0f, 0.0f});
        // Spawned last, once the arrow has its values and direction.
        net::NetworkContext::Of(world).Server().Spawn(*shot);
        ++spawned;
    }

    bool isFighting;
    // Declared before the arenas, so the world outlives the list of pointers into it.
    testsupport::GameFixture fixture;
    std::vector<Arena> arenas;
    long frames = 0;
};

// Sums over all matches since they began, either contacts (hits plus misses) or attacks. A match
// without rows adds nothing.
int CountInMatches(game::CombatStats& stats, bool isContacts) {
    int total = 0;
    for (int match = 0; match < Matches; ++match) {
        const auto* rows = stats.RowsOf(match);
        if (!rows) continue;
        for (const auto& row : *rows) total += isContacts ? row.Hits + row.Misses : row.Attacks;
    }
    return total;
}

void CombatServerFrame(benchmark::State& state) {
    CombatLoad load(true);
    // The fiftieth frame also triggers a regroup, so timing starts with full health and players
    // back on the ring.
    for (int i = 0; i < 50; ++i) load.Frame();  // settle start-up work
    game::CombatStats& stats = game::CombatStats::Of(load.World());
    const int attacksBefore = CountInMatches(stats, false);
    const int contactsBefore = CountInMatches(stats, true);
    const int spawnedBefore = load.spawned;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        load.Frame();
        const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += frame;
        state.SetIterationTime(frame);
    }
    // Rates are per simulated second, not per second of run time: 1500 frames make 30 seconds, so
    // 600 further swings would give 20.
    const double gameSeconds = static_cast<double>(state.iterations()) * FrameSeconds;
    state.counters["frame_us"] = seconds * 1e6 / static_cast<double>(state.iterations());
    state.counters["swings_per_s"] = (CountInMatches(stats, false) - attacksBefore) / gameSeconds;
    state.counters["hits_per_s"] = (CountInMatches(stats, true) - contactsBefore) / gameSeconds;
    state.counters["shots_per_s"] = (load.spawned - spawnedBefore) / gameSeconds;
    // A single reading after the last frame, not an average.
    state.counters["in_flight"] = static_cast<double>(load.World().FindAll<game::ThrowableWeapon>().size());
}
BENCHMARK(CombatServerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1500);

void IdleServerFrame(benchmark::State& state) {
    // No fight means no arrows are fired; the players stay where the constructor's regroup put
    // them. This benchmark uses the library's own timer instead of manual times.
    CombatLoad load(false);
    for (auto _ : state) load.Frame();
}
BENCHMARK(IdleServerFrame)->Unit(benchmark::kMicrosecond)->Iterations(1500);

}  // namespace

BENCHMARK_MAIN();
